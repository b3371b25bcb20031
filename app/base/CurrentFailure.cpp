/*
 * Turns the exception being handled into text by rethrowing it; outside a handler the bare throw
 * calls std::terminate.
 */
#include "app/base/CurrentFailure.h"

#include <exception>
#include <new>

namespace rayfold {

std::string currentFailure() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        // Has to be caught ahead of its base std::exception, or this branch would never run.
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unexpected failure";
    }
}

}  // namespace rayfold
