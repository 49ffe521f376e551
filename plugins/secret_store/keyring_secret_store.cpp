#include "secret_store/keyring_secret_store.h"

#include "common/gobject_ptr.h"
#include "common/main_loop.h"

#include <libsecret/secret.h>

namespace kestrova::platform::plugin {

struct KeyringSecretStore::Schema {
    explicit Schema(const std::string& name)
        : schema(secret_schema_new(name.c_str(), SECRET_SCHEMA_NONE,
                                   KeyringSecretStore::kKeyAttribute,
                                   SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr)) {}
    ~Schema() { secret_schema_unref(schema); }
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    SecretSchema* schema;
};

namespace {

using SchemaRef = std::shared_ptr<KeyringSecretStore::Schema>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// Attributes naming one entry, or all of them when `key` is null.
HashTablePtr attributesFor(const std::string* key) {
    HashTablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    if (key) {
        g_hash_table_insert(table.get(), g_strdup(KeyringSecretStore::kKeyAttribute),
                            g_strdup(key->c_str()));
    }
    return table;
}

PlatformError errorFrom(GError* error, const char* what) {
    if (!error)
        return {"platform", std::string(what) + " failed", 0};
    std::string code = "platform";
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_ALREADY_EXISTS) {
        code = "duplicate_item";
    }
    return {code, error->message ? error->message : "", error->code};
}

std::optional<PlatformError> checkKey(const std::string& key) {
    if (key.empty())
        return PlatformError{"invalid_argument", "The secret key is empty", 0};
    if (!g_utf8_validate(key.data(), static_cast<gssize>(key.size()), nullptr)) {
        return PlatformError{"invalid_argument", "The secret key is not valid UTF-8", 0};
    }
    return std::nullopt;
}

std::string valueText(SecretValue* value) {
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    return std::string(bytes, length);
}

// One asynchronous keyring call: owns the callback (and the schema, which must outlive the call)
// until libsecret reports back.
template <class Callback>
struct Call {
    SchemaRef schema;
    Callback callback;

    template <class Result>
    void answer(Result&& result) {
        if (callback)
            callback(std::forward<Result>(result));
    }
};

template <class Callback>
gpointer toUserData(SchemaRef schema, Callback callback) {
    return std::make_unique<Call<Callback>>(Call<Callback>{std::move(schema), std::move(callback)})
        .release();
}

template <class Callback>
std::unique_ptr<Call<Callback>> fromUserData(gpointer data) {
    return std::unique_ptr<Call<Callback>>(static_cast<Call<Callback>*>(data));
}

void startRead(SchemaRef schema, std::string key, SecretStore::ReadCallback callback) {
    auto attributes = attributesFor(&key);
    secret_password_lookupv(
        schema->schema, attributes.get(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto call = fromUserData<SecretStore::ReadCallback>(data);
            GError* raw = nullptr;
            SecretValuePtr value(secret_password_lookup_binary_finish(result, &raw));
            GErrorPtr error(raw);
            if (error) {
                call->answer(errorFrom(error.get(), "Reading a secret"));
            } else if (!value) {
                call->answer(std::optional<std::string>());
            } else {
                call->answer(std::optional<std::string>(valueText(value.get())));
            }
        },
        toUserData(schema, std::move(callback)));
}

void startWrite(SchemaRef schema, std::string key, std::string value,
                SecretStore::StatusCallback callback) {
    auto attributes = attributesFor(&key);
    SecretValuePtr secret(
        secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
    const std::string label = "Kestrova: " + key;
    secret_password_storev_binary(
        schema->schema, attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.get(),
        nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto call = fromUserData<SecretStore::StatusCallback>(data);
            GError* raw = nullptr;
            secret_password_store_finish(result, &raw);
            GErrorPtr error(raw);
            call->answer(error ? PlatformStatus(errorFrom(error.get(), "Writing a secret"))
                               : platformOk());
        },
        toUserData(schema, std::move(callback)));
}

// Removes one entry (`key`) or every entry of the schema (no key).
void startClear(SchemaRef schema, std::optional<std::string> key,
                SecretStore::StatusCallback callback) {
    auto attributes = attributesFor(key ? &*key : nullptr);
    secret_password_clearv(
        schema->schema, attributes.get(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto call = fromUserData<SecretStore::StatusCallback>(data);
            GError* raw = nullptr;
            secret_password_clear_finish(result, &raw);  // false without error: nothing there
            GErrorPtr error(raw);
            call->answer(error ? PlatformStatus(errorFrom(error.get(), "Deleting a secret"))
                               : platformOk());
        },
        toUserData(schema, std::move(callback)));
}

void startReadAll(SchemaRef schema, SecretStore::ReadAllCallback callback) {
    auto attributes = attributesFor(nullptr);
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                      SECRET_SEARCH_LOAD_SECRETS);
    secret_password_searchv(
        schema->schema, attributes.get(), flags, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            auto call = fromUserData<SecretStore::ReadAllCallback>(data);
            GError* raw = nullptr;
            GList* items = secret_password_search_finish(result, &raw);
            GErrorPtr error(raw);
            if (error) {
                g_list_free_full(items, g_object_unref);
                call->answer(errorFrom(error.get(), "Reading the secrets"));
                return;
            }
            std::map<std::string, std::string> entries;
            for (GList* it = items; it; it = it->next) {
                if (!SECRET_IS_ITEM(it->data))
                    continue;
                auto* item = SECRET_ITEM(it->data);
                HashTablePtr found(secret_item_get_attributes(item));
                auto* key = static_cast<const char*>(
                    g_hash_table_lookup(found.get(), KeyringSecretStore::kKeyAttribute));
                SecretValuePtr value(secret_item_get_secret(item));
                if (key && value)
                    entries[key] = valueText(value.get());
            }
            g_list_free_full(items, g_object_unref);
            call->answer(std::move(entries));
        },
        toUserData(schema, std::move(callback)));
}

}  // namespace

KeyringSecretStore::KeyringSecretStore(const std::string& schemaName)
    : schema_(std::make_shared<Schema>(schemaName)) {}

// Each operation starts on the main loop, so that libsecret reports back there too.

void KeyringSecretStore::read(std::string key, ReadCallback callback) {
    if (auto bad = checkKey(key)) {
        return deliver(std::move(callback), PlatformResult<std::optional<std::string>>(*bad));
    }
    postToMain([schema = schema_, key = std::move(key), callback = std::move(callback)]() mutable {
        startRead(schema, std::move(key), std::move(callback));
    });
}

void KeyringSecretStore::write(std::string key, std::string value, StatusCallback callback) {
    if (auto bad = checkKey(key))
        return deliver(std::move(callback), PlatformStatus(*bad));
    postToMain([schema = schema_, key = std::move(key), value = std::move(value),
                callback = std::move(callback)]() mutable {
        startWrite(schema, std::move(key), std::move(value), std::move(callback));
    });
}

void KeyringSecretStore::deleteKey(std::string key, StatusCallback callback) {
    if (auto bad = checkKey(key))
        return deliver(std::move(callback), PlatformStatus(*bad));
    postToMain([schema = schema_, key = std::move(key), callback = std::move(callback)]() mutable {
        startClear(schema, std::move(key), std::move(callback));
    });
}

void KeyringSecretStore::containsKey(std::string key, ContainsCallback callback) {
    read(std::move(key), [callback = std::move(callback)](auto result) {
        if (!callback)
            return;
        if (!result)
            return callback(PlatformResult<bool>(result.error()));
        callback(PlatformResult<bool>(result.value().has_value()));
    });
}

void KeyringSecretStore::readAll(ReadAllCallback callback) {
    postToMain([schema = schema_, callback = std::move(callback)]() mutable {
        startReadAll(schema, std::move(callback));
    });
}

void KeyringSecretStore::deleteAll(StatusCallback callback) {
    postToMain([schema = schema_, callback = std::move(callback)]() mutable {
        startClear(schema, std::nullopt, std::move(callback));
    });
}

}  // namespace kestrova::platform::plugin
