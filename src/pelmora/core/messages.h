// The texts the members answer in "msg" (or print), one list for the code that returns
// them and for the help texts that show them ({kName} in a help text, filled
// where the member is registered). A <name> in a text is the part the code
// fills with filled(); the help shows it as it stands.
#pragma once
#include <pybind11/pybind11.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace pelmora {
namespace py = pybind11;

#define PELMORA_MESSAGES(X)                                                                               \
  X(kSuccess, "success")                                                                                  \
  X(kInitFailed, "类初始化失败")                                                                          \
  X(kFieldsRejected, "必填字段未定义/格式有误, 请修改后重新执行")                                         \
  X(kPingFalse, "redis.ping return False")                                                                \
  X(kWriteBusy, "账户正在被另一个写入修改, 请稍后重试, 未做修改")                                         \
  /* uploads (signals, TWAP) */                                                                           \
  X(kMissingColumn, "输入数据缺少 <col> 列")                                                              \
  X(kDuplicateRows, "输入数据有重复数据, 请修改后重新执行")                                               \
  X(kEmptyInput, "输入数据为空, 请修改后重新执行")                                                        \
  X(kUnwritable, "输入数据 <col> 列有无法写入的值 (行 <label>: <value>), 未做修改")                       \
  X(kTooManyRows, "输入数据有效行数 <n> 超过单次上传上限 <limit>, 未做修改")                              \
  X(kTooManyBytes, "输入数据的上传语句 <n> 字节, 超过单次上传上限 <limit> 字节, 未做修改")               \
  /* signals */                                                                                           \
  X(kManyDays, "输入数据中的日期有不同值, 目前只支持单次上传单一日期......")                              \
  X(kDayRefused, "trading_day 须为八位日期文本, 如 \"20241008\", 输入为 <value>, 请修改后重新执行")       \
  X(kSignalCounts, "输入<n>, 有效<kept> <time>")                                                          \
  X(kSignalRepeat, "和上次一致, <counts>")                                                                \
  X(kSignalDeleted, "删除<count> <time>")                                                                 \
  /* reads */                                                                                             \
  X(kLiveOk, "查询成功（风控平台实时数据）")                                                              \
  X(kEquitySuccess, "success, ")                                                                          \
  X(kPlatformDown, "风控平台连接失败, 请检查网络连接")                                                    \
  X(kPlatformRefused, "风控平台实时数据查询失败, 请检查账号信息")                                         \
  X(kNotLongShort, "风控平台实时数据查询失败, 持仓数据有非LONG/SHORT的记录")                              \
  X(kBadDate, "日期格式有误, 请修改后重新执行")                                                           \
  X(kNoSimulationOrders, "仿真环境暂不提供实时/历史委托查询服务。")                                       \
  X(kFailedAtLine, "line_no: <n>")                                                                        \
  /* status switch */                                                                                     \
  X(kStatusSwitched, " 资金账号 <account> trade flag is <flag>  <time>")                                  \
  X(kNoCurrentVersion, "账户当前无有效记录, 未做修改")                                                    \
  /* execution */                                                                                         \
  X(kTwapUpdated, "更新<n>, <time>")                                                                      \
  X(kSplitNotGiven, "mode, effective_hour 不能为空")                                                      \
  X(kSplitHourRange, "effective_hour 范围 0-24 ")                                                         \
  X(kSplitNotSelectable, "mode <mode> 不在可选项目中")                                                    \
  X(kSplitSet, "success. start_time: <time>, effective_hour: <hours>, split_mode: <mode> ")               \
  X(kSplitBadMode, "mode枚举值需要在 ['current', 'available', 'default']之中 ")                           \
  /* account: printed by the connection, the login and the timeout runner */                           \
  X(kConnected, "connect to database")                                                                    \
  X(kLoginOk, "----------连接数据库成功, 可进行查询， 当前版本更新于20250829----------")                  \
  X(kLoginRefused, "-----------连接成功但是入参有误------------")                                         \
  X(kCachePingFailed, "Redis 连接失败：ping 无响应")                                                      \
  X(kTaskDone, "执行完成")                                                                                \
  X(kTaskTimedOut, "任务超时！")                                                                          \
  X(kTaskFailed, "任务出错：")                                                                            \
  /* research; lists two of the three kinds: traders know the message as it is */                        \
  X(kFactorArguments, "typ 枚举值 {'value'，'weight'}; start_date, end_date -- '20240904' ")

#define PELMORA_MESSAGE_CONSTANT(name, text) inline constexpr std::string_view name = text;
PELMORA_MESSAGES(PELMORA_MESSAGE_CONSTANT)
#undef PELMORA_MESSAGE_CONSTANT

// The message with each <name> replaced by its value; the values are not
// scanned again.
std::string filled(std::string_view message, std::initializer_list<std::pair<std::string_view, std::string>> values);

// A help text with each {kName} replaced by that message (or by the upload
// limit for {kMaxUploadRows} and {kMaxUploadBytes}); an unknown {kName} is a std::logic_error,
// so a misspelt marker fails the import instead of reaching the help.
std::string with_messages(std::string_view help);

// Every message by name, and the two upload limits, for the tests.
py::dict message_table();

}  // namespace pelmora
