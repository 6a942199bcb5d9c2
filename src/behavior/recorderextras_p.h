#ifndef BRIVON_RECORDEREXTRAS_P_H
#define BRIVON_RECORDEREXTRAS_P_H

#include "storequota_p.h"

#include <QString>

// State of a recorder that hosts do not see: the recorder class's data is exactly
// its documented members, so what else it needs lives here, one entry per recorder.
namespace BrivonRecorderExtras {

struct Extras
{
    explicit Extras(bool recordingOn, const StoreLimits &limits)
        : recording(recordingOn), quota(limits)
    { }

    // Decided once, when the recorder is made.
    const bool recording;
    // Used by the recorder thread only.
    BrivonStoreQuota::Tracker quota;
    QString preparedStore;
    // The common-info lines while recording is off, when the store is not touched.
    QString commonInfoText;
};

Extras *attach(const void *recorder, bool recordingOn, const StoreLimits &limits);
Extras *find(const void *recorder);
void detach(const void *recorder);

// True when some recorder of this process does not record; lets pushEvent skip
// the look-up in the common case.
bool anyOff();

} // namespace BrivonRecorderExtras

#endif
