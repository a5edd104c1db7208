#include "file_actions.h"
