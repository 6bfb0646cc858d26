// Handles.h is header-only; this unit gives the library a first member.
#include "classlib/Handles.h"
