#pragma once

// GBK texts as Qt Test compares and prints them.

#include <QByteArray>
#include <QList>

#include <string>
#include <vector>

namespace raffle::testing {

inline QByteArray bytes(const std::string &gbk)
{
    return QByteArray::fromStdString(gbk);
}

inline QList<QByteArray> toList(const std::vector<std::string> &texts)
{
    QList<QByteArray> list;
    for (const auto &text : texts)
        list.append(bytes(text));
    return list;
}

} // namespace raffle::testing
