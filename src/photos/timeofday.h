#pragma once

#include <QTime>

#include <string>

namespace raffle {

// The local wall-clock time of day, the one thing a photo's name is made of.
class TimeOfDay {
public:
    virtual ~TimeOfDay();
    virtual QTime now() const = 0;
};

class SystemTimeOfDay final : public TimeOfDay {
public:
    QTime now() const override;
};

// "%d时%d分%d秒" in GBK: 24-hour clock, no leading zeros (9:05:07 gives 9时5分7秒).
std::string timeOfDayText(const QTime &time);

} // namespace raffle
