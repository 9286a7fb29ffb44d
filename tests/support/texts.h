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

// Any list of texts: a std::vector<std::string>, the member list's elements.
template <typename Texts> QList<QByteArray> toList(const Texts &texts)
{
    QList<QByteArray> list;
    for (const auto &text : texts)
        list.append(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    return list;
}

} // namespace raffle::testing
