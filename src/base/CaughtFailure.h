// The one place where a failure caught anywhere is told apart: the system's
// own exceptions as they are, the standard library's in the system's words.
#pragma once

#include <functional>

#include "base/Exception.h"

namespace base {

// Call only inside a catch block. Hands the failure being handled to
// `handle` as an Exception: a base::Exception as it is, std::bad_alloc as
// ENotEnoughMemory ("Mémoire insuffisante"), any other std::exception as an
// Exception carrying its what() and named after the class thrown. Answers true once `handle` has returned;
// answers false, calling nothing, for a thrown object that is no
// std::exception. Whatever `handle` throws passes to the caller.
bool HandleCaughtFailure(const std::function<void(const Exception& e)>& handle);

}  // namespace base
