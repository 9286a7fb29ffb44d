/*
 * Sorts errno values into three causes, each with one fixed GBK text; any other number, 0
 * included, gives an empty string.
 */
#include "ledger/reasons.h"

#include "core/gbk.h"

#include <cerrno>

namespace raffle {

std::string writeFailureReason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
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

} // namespace raffle
