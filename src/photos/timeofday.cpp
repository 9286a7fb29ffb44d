/*
 * Supplies the current local time behind a replaceable interface and joins a time's three numbers
 * with GBK unit characters.
 */
#include "photos/timeofday.h"

#include "core/gbk.h"

namespace raffle {

TimeOfDay::~TimeOfDay() = default;

QTime SystemTimeOfDay::now() const
{
    return QTime::currentTime();
}

std::string timeOfDayText(const QTime &time)
{
    return std::to_string(time.hour()) + "时"_gbk + std::to_string(time.minute()) + "分"_gbk +
           std::to_string(time.second()) + "秒"_gbk;
}

} // namespace raffle
