#pragma once

#include <string>
#include <system_error>

namespace venqor {

// The reason a system call failed, in Russian words (UTF-8), for the failure messages a user
// reads: the errno values a user meets have words of their own, any other one is
// «системная ошибка N». Never strerror, whose words follow the C locale.
std::string SystemReason(int errnoValue);

// The same for an error code of the standard library: a system or generic one by its
// errno value, any other by its own message.
std::string SystemReason(const std::error_code& error);

} // namespace venqor
