#include "base/CritSec.h"
