#include "base/CaughtFailure.h"

#include <new>

namespace base {

bool HandleCaughtFailure(const std::function<void(const Exception& e)>& handle) {
    try {
        throw;
    } catch (const Exception& e) {
        handle(e);
    } catch (const std::bad_alloc&) {
        handle(OutOfMemory());
    } catch (const std::exception& e) {
        handle(Exception(e.what()));
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace base
