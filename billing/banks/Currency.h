#pragma once
// Money lives in platform/text, where the database utilities take it too.
#include "text/Currency.h"
