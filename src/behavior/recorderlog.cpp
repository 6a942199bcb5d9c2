#include "recorderlog_p.h"

// Fatal as the lowest enabled level: no message of this category shows by default.
Q_LOGGING_CATEGORY(lcBrivonRecorder, "brivon.recorder", QtFatalMsg)
