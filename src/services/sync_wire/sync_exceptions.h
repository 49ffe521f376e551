// The failure types of the sync engine and its account flows. Each prints as its type name, ": "
// and its message (what()), while message() keeps the bare text that is shown to the user.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrova::cloud_sync {

class SyncEngineException : public std::runtime_error {
  public:
    SyncEngineException(const std::string& typeName, std::string message)
        : std::runtime_error(typeName + ": " + message), message_(std::move(message)) {}
    const std::string& message() const noexcept { return message_; }

  protected:
    SyncEngineException(std::string message, const std::string& printed, int /*tag*/)
        : std::runtime_error(printed), message_(std::move(message)) {}

  private:
    std::string message_;
};

#define KESTROVA_SYNC_EXCEPTION(Name)                                                          \
    class Name : public SyncEngineException {                                                  \
      public:                                                                                  \
        explicit Name(std::string message) : SyncEngineException(#Name, std::move(message)) {} \
    }

KESTROVA_SYNC_EXCEPTION(SessionExpiredException);
KESTROVA_SYNC_EXCEPTION(EncryptionPasswordException);
KESTROVA_SYNC_EXCEPTION(KeyDerivationException);
KESTROVA_SYNC_EXCEPTION(SecureStorageException);
KESTROVA_SYNC_EXCEPTION(SyncUploadException);
KESTROVA_SYNC_EXCEPTION(SyncDownloadException);
KESTROVA_SYNC_EXCEPTION(SyncImportException);
KESTROVA_SYNC_EXCEPTION(LogoutException);

#undef KESTROVA_SYNC_EXCEPTION

// The backend could not be reached; `cause` is the text of the error that said so.
class SyncUnreachableException : public SyncEngineException {
  public:
    SyncUnreachableException(std::string message, std::string cause)
        : SyncEngineException(message, "SyncUnreachableException: " + message + " (" + cause + ")",
                              0),
          cause_(std::move(cause)) {}
    const std::string& cause() const noexcept { return cause_; }

  private:
    std::string cause_;
};

class CloudAccountDeletionException : public SyncEngineException {
  public:
    CloudAccountDeletionException(std::string code, std::string message)
        : SyncEngineException(message, "CloudAccountDeletionException(" + code + "): " + message,
                              0),
          code_(std::move(code)) {}
    const std::string& code() const noexcept { return code_; }

  private:
    std::string code_;
};

// A value that has the right type but an unusable form (a missing cipher field, a bad time).
class SyncFormatException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A wire value of the wrong JSON type.
class SyncTypeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace kestrova::cloud_sync
