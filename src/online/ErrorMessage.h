// ErrorMessage: the message of a failed operation, as the relay starters log it and append
// to their stored failure texts.
#pragma once

#include <exception>
#include <string>

#include "platform/services/services.h"

namespace boleia::online {

// The services' message when the services answered with one, else the error's own text.
inline std::string ErrorMessage(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const services::ServicesException& e) {
        return e.message().empty() ? e.code() : e.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "erro desconhecido";
}

}  // namespace boleia::online
