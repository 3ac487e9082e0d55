#include "text_p.h"
