#pragma once

#include "platform/Types.h"

#include <QStringList>
#include <QtGlobal>
#include <vector>

class TBatchList;

// Process-wide state of the running batch, set by the batch runner at the
// start of every run and read by the tags. One run at a time.
struct TRunContext
{
    TBatchList *Items = nullptr;   // the run's item list
    quint32 ItemCount = 0;         // items in the run; 32 bits so numbering stays right above 65,535
    TDateTime StartTime = 0;       // local date and time, taken once per run
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;

    // Per-folder counters of the tag "inc nrdir": folder keys and their counters.
    QStringList DirCounterKeys;
    std::vector<qint32> DirCounters;

    void Clear();
};

TRunContext &RunContext();
