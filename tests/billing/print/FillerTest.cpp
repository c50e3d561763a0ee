#include "PrintCase.h"
