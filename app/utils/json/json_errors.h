#pragma once

#include <stdexcept>
#include <string>

namespace vellumora {

// A JSON value of the wrong kind, or a required key that is missing or null, while building a
// model. The text names the model and the key so that a caller can show it as it is.
class JsonTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A document that is not JSON at all (bulk readers only; the single-object readers receive an
// already parsed value).
class JsonParseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace vellumora
