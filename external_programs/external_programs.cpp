#include "external_programs.h"
