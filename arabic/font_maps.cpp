#include "ara.h"
