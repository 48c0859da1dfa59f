#pragma once

// The one failure type of the program. Handlers let it escape to the
// application's guard (platform/application.h in ui/), which shows its message.
// Free of Qt so that the registry layer can use it on any backend.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
};

// Text that is not a number where a number is required.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// The registry refused an operation or holds data of another type.
class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};
