#include "xfixture.h"
