#include "UDeDadosParaJSON.h"
