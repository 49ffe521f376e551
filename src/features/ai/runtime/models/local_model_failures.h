// The failures that name an on-device model that cannot be used, with the texts the download
// state, the chat's failure notice and the error log show.
#pragma once

#include <stdexcept>
#include <string>

#include "features/ai/runtime/models/local_chat_model.h"

namespace kestrova::ai {

enum class LocalModelIntegrityStatus {
    ready,
    notInstalled,
    incomplete,
    corrupted,
    unverified,
    outdated
};

enum class ModelFileVerificationProblem { incomplete, checksumUnavailable, checksumMismatch };

std::string integrityStatusPhrase(LocalModelIntegrityStatus status);

// Said of a model whose file on the disk cannot be loaded at all (its header is not a model's):
// "The Orvel file on this device is damaged. Retry to download a clean copy."
std::string damagedModelFileMessage(const LocalChatModel& model);

class LocalModelUnavailableException : public std::runtime_error {
  public:
    LocalModelUnavailableException(const LocalChatModel& model, LocalModelIntegrityStatus status);
    LocalModelIntegrityStatus status;
};

class LocalModelDownloadVerificationException : public std::runtime_error {
  public:
    LocalModelDownloadVerificationException(const LocalChatModel& model,
                                            LocalModelIntegrityStatus status);
    LocalModelIntegrityStatus status;
};

class LocalModelDoesNotFitException : public std::runtime_error {
  public:
    LocalModelDoesNotFitException(const LocalChatModel& model, const std::string& sizingMessage);
};

class ModelFileVerificationException : public std::runtime_error {
  public:
    ModelFileVerificationException(const std::string& displayName,
                                   ModelFileVerificationProblem problem);
    ModelFileVerificationProblem problem;
};

// "<name> has no published checksum."
class MissingModelChecksumException : public std::runtime_error {
  public:
    explicit MissingModelChecksumException(const LocalChatModel& model)
        : std::runtime_error(model.displayName + " has no published checksum.") {}
};

}  // namespace kestrova::ai
