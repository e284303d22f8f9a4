// The library's process-wide time limits (m_nOutTime, m_nOutTime_max,
// m_nmodbusrtu_OutTime). The library's waits read them again while they run, so
// dropping them to nothing ends whatever library call a stopping driver is in: a
// blocking move waiting for the arm to finish, a start-up query.
#ifndef NQ_DRIVER_REPLY_LIMITS_H
#define NQ_DRIVER_REPLY_LIMITS_H

#include <mutex>

class ReplyLimits {
public:
    // Sets every limit to 0, keeping what it was; a second call changes nothing.
    void drop();
    // Gives back what drop() kept, for a later run of the driver in the same process.
    void restore();

private:
    std::mutex mutex_;
    bool dropped_ = false;
    int kept_[3] = {};
};

#endif  // NQ_DRIVER_REPLY_LIMITS_H
