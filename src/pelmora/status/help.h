// Help texts of the trading switch. A member's signature line is made
// where it is registered, from the same arguments (core/help_text.h).
#pragma once

namespace pelmora::docs {

inline constexpr const char* kDocFunUpdateSts = R"doc(Switch the account on or off for trading in the account register.

trade_flag -- True (default, also 1) enables trading ("T"), False (also 0) disables it ("F")

Closes the account's open register version now and opens a new one with the new flag.
Result: {"code": 0, "msg": "{kStatusSwitched}"} (<flag> T or F);
code 1 "{kInitFailed}", or "{kNoCurrentVersion}" when the account has no current
version; code 2 "{kFieldsRejected}" for any other value.
Store errors propagate; a switch that fails after the close takes its writes back first,
and if the store is gone by then, or the call was interrupted (Ctrl-C), this object takes
them back at the start of its next call. Takes turns with the account's other writers
(code 1 "{kWriteBusy}" after 5 s); goes on without the lock
while the central cache does not answer, so trading can be stopped with the cache down.
)doc";

}  // namespace pelmora::docs
