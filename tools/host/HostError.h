#pragma once

#include <stdexcept>

namespace korva::host
{
/** A failure that the tool reports as one line on stderr with exit code 1. */
class HostError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** A malformed command line: reported like HostError, with exit code 2. */
class UsageError : public HostError
{
public:
    using HostError::HostError;
};
} // namespace korva::host
