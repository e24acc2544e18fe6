#pragma once
// The object model for clients: types, standard interfaces, creation and strings.

#include "zave/com/com_ptr.h"
#include "zave/com/interfaces.h"
#include "zave/com/runtime.h"
#include "zave/com/types.h"
