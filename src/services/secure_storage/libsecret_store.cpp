/*
 * Runs each keyring operation as a job on a worker: the coroutine copies its arguments into the
 * job, awaits it, and the blocking libsecret call happens there. All calls share one schema and
 * the same application attribute, which is how items written here are found again. A GError
 * becomes a SecretStoreError through throwGError().
 */
#include "services/secure_storage/libsecret_store.h"

#include <libsecret/secret.h>

#include <memory>

#include "core/async/worker_pool.h"

namespace kestrova::services {
namespace {

// Static because every call passes a pointer to it. The entry with a null name ends the attribute
// list.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {"app.kestrova.Secret",
                                         SECRET_SCHEMA_NONE,
                                         {
                                             {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         },
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &kSchema;
}

constexpr const char* kApplication = "app.kestrova";

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

// Takes ownership of the error, which is freed only after the exception has been built from its
// text. The code joins domain and number, so a domain "example" with code 3 gives "example:3". No
// details code is set.
[[noreturn]] void throwGError(GError* raw) {
    const std::unique_ptr<GError, ErrorDeleter> error(raw);
    throw SecretStoreError(
        std::string(g_quark_to_string(error->domain)) + ":" + std::to_string(error->code),
        error->message != nullptr ? error->message : "secret store error", {}, std::nullopt);
}

}  // namespace

// Returns none if no item matches the key.
Task<std::optional<std::string>> LibsecretStore::read(std::string key) {
    auto job = [key]() -> std::optional<std::string> {
        GError* error = nullptr;
        gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "application",
                                                   kApplication, "key", key.c_str(), nullptr);
        // Checked before the value, because the lookup returns null both for a failure and for a
        // missing item; only the error tells them apart.
        if (error != nullptr) {
            throwGError(error);
        }
        if (value == nullptr) {
            return std::nullopt;
        }
        std::string text(value);
        secret_password_free(value);  // wipes the secret's memory
        return text;
    };
    co_return co_await runOnWorker(std::move(job));
}

// Storing under attributes that already exist replaces that item, so a key keeps one value. The
// label is only what keyring tools display; lookups go by the attributes.
Task<void> LibsecretStore::write(std::string key, std::string value) {
    auto job = [key, value]() {
        GError* error = nullptr;
        const std::string label = "Kestrova: " + key;
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                   value.c_str(), nullptr, &error, "application", kApplication,
                                   "key", key.c_str(), nullptr);
        if (error != nullptr) {
            throwGError(error);
        }
    };
    co_await runOnWorker(std::move(job));
}

// The result of the clear call is ignored, so removing a key that is not stored succeeds.
Task<void> LibsecretStore::remove(std::string key) {
    auto job = [key]() {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "application", kApplication, "key",
                                   key.c_str(), nullptr);
        if (error != nullptr) {
            throwGError(error);
        }
    };
    co_await runOnWorker(std::move(job));
}

Task<void> LibsecretStore::removeAll() {
    auto job = []() {
        GError* error = nullptr;
        // Every item of our schema and application, whatever its key.
        secret_password_clear_sync(schema(), nullptr, &error, "application", kApplication, nullptr);
        if (error != nullptr) {
            throwGError(error);
        }
    };
    co_await runOnWorker(std::move(job));
}

}  // namespace kestrova::services
