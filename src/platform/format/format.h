// Numbers, dates and cultures: the one header game code includes for text formatting.
//   Culture, CurrentCulture, SetCurrentCulture         culture.h
//   FormatNumber(value, "N2")                           number_format.h
//   Format("{0:F1} km", distance)                       composite_format.h
//   RoundToEven, RoundToInt                             rounding.h
//   FormatDate(tm, "dd/MM/yyyy HH:mm"), LocalNow        date_format.h
#pragma once

#include "platform/format/composite_format.h"
#include "platform/format/culture.h"
#include "platform/format/date_format.h"
#include "platform/format/number_format.h"
#include "platform/format/rounding.h"
