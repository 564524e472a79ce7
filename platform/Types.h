#pragma once

// A date-time value: days since 1899-12-30 with the time of day as the
// fraction, in local time; 0 means "no date".
using TDateTime = double;
