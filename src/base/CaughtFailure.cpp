/*
 * Rethrows the exception being handled so that the catch clauses can sort it by type, then wraps
 * what is not yet an Exception.
 */
#include "base/CaughtFailure.h"

#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>

#include <cxxabi.h>

namespace base {

namespace {

// A standard library failure in the system's form: its message, and the
// class that was thrown as its name.
class StandardFailure final : public Exception {
public:
    // typeid on a reference to a polymorphic class gives the class actually thrown, not
    // std::exception.
    explicit StandardFailure(const std::exception& e) : Exception(e.what()), m_className(TypeName(typeid(e))) {}
    std::string_view ClassName() const noexcept override { return m_className; }

private:
    static std::string TypeName(const std::type_info& type) {
        int status = 0;
        char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        // The demangled name is a malloc buffer, so it is copied before being freed; freeing null
        // does nothing.
        std::string out = status == 0 && name ? name : type.name();
        std::free(name);
        return out;
    }

    std::string m_className;
};

}  // namespace

bool HandleCaughtFailure(const std::function<void(const Exception& e)>& handle) {
    try {
        throw;
    } catch (const Exception& e) {
        // An exception thrown from here leaves the function, since sibling clauses do not catch
        // it.
        handle(e);
    } catch (const std::bad_alloc&) {
        handle(OutOfMemory());
    } catch (const std::exception& e) {
        handle(StandardFailure(e));
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace base
