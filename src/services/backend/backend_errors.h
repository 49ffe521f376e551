// The errors of the backend client, one type per service, each with the HTTP status and the
// service's own code, so callers classify failures by code rather than by message text.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrova::backend {

class BackendException : public std::runtime_error {
  public:
    BackendException(const std::string& message, int statusCode, std::string code)
        : std::runtime_error(message), statusCode_(statusCode), code_(std::move(code)) {}
    int statusCode() const noexcept { return statusCode_; }
    const std::string& code() const noexcept { return code_; }

  private:
    int statusCode_;
    std::string code_;
};

// Authentication ("Invalid login credentials", "JWT expired", ...).
class AuthException : public BackendException {
  public:
    using BackendException::BackendException;
};

// The REST interface over tables and procedures, with its message, code, details and hint.
class PostgrestException : public BackendException {
  public:
    PostgrestException(const std::string& message, int statusCode, std::string code,
                       std::string details, std::string hint)
        : BackendException(message, statusCode, std::move(code)),
          details_(std::move(details)),
          hint_(std::move(hint)) {}
    const std::string& details() const noexcept { return details_; }
    const std::string& hint() const noexcept { return hint_; }

  private:
    std::string details_;
    std::string hint_;
};

// A successful status whose body is not what was asked for: bytes that are no JSON, JSON cut
// short, or JSON of another shape (an object where rows were asked for). Never read as "no rows":
// a caller that took it for an empty answer would write on the strength of a read that failed.
class UnreadableResponseException : public PostgrestException {
  public:
    UnreadableResponseException(const std::string& message, int statusCode)
        : PostgrestException(message, statusCode, "unreadable_response",
                             "The response could not be read", "") {}
};

// Rethrows an unreadable answer as one again, its text after `prefix`: callers that wrap a
// failure in words of their own keep what kind of failure it was. Any other failure returns.
inline void rethrowIfUnreadable(const std::exception_ptr& failure, const std::string& prefix) {
    try {
        std::rethrow_exception(failure);
    } catch (const UnreadableResponseException& error) {
        throw UnreadableResponseException(prefix + error.what(), error.statusCode());
    } catch (...) {
    }
}

class StorageException : public BackendException {
  public:
    using BackendException::BackendException;
};

class FunctionException : public BackendException {
  public:
    FunctionException(const std::string& message, int statusCode, std::string body)
        : BackendException(message, statusCode, std::to_string(statusCode)),
          body_(std::move(body)) {}
    const std::string& body() const noexcept { return body_; }

  private:
    std::string body_;
};

// No backend address or key configured.
class BackendNotConfiguredException : public std::runtime_error {
  public:
    BackendNotConfiguredException()
        : std::runtime_error("The cloud backend is not configured in this build") {}
};

}  // namespace kestrova::backend
