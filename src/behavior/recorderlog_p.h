#ifndef BRIVON_RECORDERLOG_P_H
#define BRIVON_RECORDERLOG_P_H

#include <QLoggingCategory>

// What the recorder lost and why, one line per cause. Off unless enabled through
// the logging rules (QT_LOGGING_RULES="brivon.recorder=true"): standard output
// carries nothing but the documented warning.
Q_DECLARE_LOGGING_CATEGORY(lcBrivonRecorder)

#endif
