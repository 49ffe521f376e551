/*
 * Builds the texts and exceptions for a model that is missing, damaged, unverified or too big for
 * the device. Each constructor composes its whole message from the display name, and a status or
 * problem is stored beside it where there is one, so a handler can branch without parsing text.
 */
#include "features/ai/runtime/models/local_model_failures.h"

namespace kestrova::ai {

// Returns a fragment that needs a subject: with notInstalled, LocalModelUnavailableException reads
// "Orvel is not installed, and no verified smaller on-device option is available."
std::string integrityStatusPhrase(LocalModelIntegrityStatus status) {
    switch (status) {
        case LocalModelIntegrityStatus::ready:
            return "is ready";
        case LocalModelIntegrityStatus::notInstalled:
            return "is not installed";
        case LocalModelIntegrityStatus::incomplete:
            return "has an incomplete download";
        case LocalModelIntegrityStatus::corrupted:
            return "failed its integrity check";
        case LocalModelIntegrityStatus::unverified:
            return "has not finished verification";
        case LocalModelIntegrityStatus::outdated:
            return "has a newer build to download";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "is not usable";
}

std::string damagedModelFileMessage(const LocalChatModel& model) {
    return "The " + model.displayName +
           " file on this device is damaged. Retry to download a clean copy.";
}

LocalModelUnavailableException::LocalModelUnavailableException(const LocalChatModel& model,
                                                               LocalModelIntegrityStatus s)
    : std::runtime_error(model.displayName + " " + integrityStatusPhrase(s) +
                         ", and no verified smaller on-device option is available."),
      status(s) {}

// Only incomplete gets the partial-download text; every other status gets the checksum text. That
// one says the file was removed, which the thrower has to have done, as nothing here deletes it.
LocalModelDownloadVerificationException::LocalModelDownloadVerificationException(
    const LocalChatModel& model, LocalModelIntegrityStatus s)
    : std::runtime_error(
          s == LocalModelIntegrityStatus::incomplete
              ? model.displayName + " did not download completely. Retry to download it again."
              : model.displayName +
                    " did not match its published checksum, so it was removed. Retry to download "
                    "a clean copy."),
      status(s) {}

// The sizing message is appended as it stands, so it has to be a full sentence, as those of
// sizeContext are.
LocalModelDoesNotFitException::LocalModelDoesNotFitException(const LocalChatModel& model,
                                                             const std::string& sizingMessage)
    : std::runtime_error(model.displayName + " cannot run on this device. " + sizingMessage) {}

ModelFileVerificationException::ModelFileVerificationException(const std::string& displayName,
                                                               ModelFileVerificationProblem p)
    : std::runtime_error("Model file verification failed: " + displayName), problem(p) {}

}  // namespace kestrova::ai
