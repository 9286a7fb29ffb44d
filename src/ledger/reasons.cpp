#include "ledger/reasons.h"

#include "core/gbk.h"
#include "ledger/ledgertext.h"
#include "platform/files.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace raffle {

std::string writeFailureReason(int error)
{
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return "磁盘已满"_gbk;
    case EACCES:
    case EPERM:
    case EROFS:
        return "没有写入权限"_gbk;
    case ENOENT:
    case ENOTDIR:
        return "找不到文件夹"_gbk;
    default:
        return {};
    }
}

std::string readFailureReason(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "没有读取权限"_gbk;
    case ENOENT:
        return "找不到记录文件"_gbk;
    case ELOOP:
        return "链接循环"_gbk;
    default: {
        // The error's name, not its text: the text follows the locale, in UTF-8.
        const char *name = platform::errorName(error);
        return "无法读取记录文件"_gbk + " (" + (name ? name : std::to_string(error)) + ")";
    }
    }
}

std::string connectionFailureReason(const std::string &message)
{
    // libpq's words, the system's words it quotes, the server's as it shuts down, and the
    // ledger's own for an answer that never came. A missing socket means that no server runs
    // on that machine.
    static const std::array<std::pair<std::string_view, std::string>, 13> causes{{
        {"No such file or directory", "服务器未运行"_gbk},
        {"Connection refused", "服务器拒绝连接"_gbk},
        {"could not translate host name", "找不到服务器"_gbk},
        {"Name or service not known", "找不到服务器"_gbk},
        {"unknown host", "找不到服务器"_gbk},
        {"password authentication failed", "密码错误"_gbk},
        {"no password supplied", "密码错误"_gbk},
        {"timeout expired", "连接超时"_gbk},
        {"Connection timed out", "连接超时"_gbk},
        {"no answer in time", "连接超时"_gbk},
        {"server closed the connection", "服务器断开了连接"_gbk},
        {"terminating connection due to administrator command", "服务器已关闭"_gbk},
        {"the database system is shutting down", "服务器已关闭"_gbk},
    }};
    for (const auto &[words, reason] : causes) {
        if (message.find(words) != std::string::npos)
            return reason;
    }
    return ledgertext::toGbk(message);
}

} // namespace raffle
