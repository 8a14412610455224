#include "store/records.h"
# include "toolkit/widgets.h"
