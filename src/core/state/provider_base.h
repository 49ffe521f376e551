// What every provider has in common: a debug name, whether it is disposed when unused, and the key
// that identifies it in a container (the definition, plus the argument for a family member).
// Providers are cheap handles to a shared definition, declared once as global constants:
//   inline const auto databaseProvider = Provider<std::shared_ptr<AppDatabase>>(build, {...});
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace kestrova {

// Members carry default initializers so that designated initializers may leave any of them out
// without a -Wextra warning.
struct ProviderOptions {
    std::string name{};  // shown in errors and logs
    // Disposed (after the current main-loop turn) once nothing listens to or depends on it.
    bool autoDispose = false;
};

// A provider that (indirectly) watches itself.
class ProviderCycleError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

namespace detail {

class ElementBase;

inline std::size_t combineHash(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <typename A>
std::size_t hashArgument(const A& argument) {
    if constexpr (requires { std::hash<A>{}(argument); }) {
        return std::hash<A>{}(argument);
    } else if constexpr (requires { std::tuple_size<A>::value; }) {
        return std::apply(
            [](const auto&... parts) {
                std::size_t seed = 0;
                ((seed = combineHash(seed, hashArgument(parts))), ...);
                return seed;
            },
            argument);
    } else {
        static_assert(sizeof(A) == 0, "a family argument needs std::hash, or is a tuple or pair");
    }
}

// The argument of a family member, compared by value.
class FamilyArgument {
  public:
    virtual ~FamilyArgument() = default;
    virtual std::size_t hash() const noexcept = 0;
    virtual bool equals(const FamilyArgument& other) const noexcept = 0;
};

template <typename A>
class TypedArgument final : public FamilyArgument {
  public:
    explicit TypedArgument(A argument) : value(std::move(argument)), hash_(hashArgument(value)) {}
    std::size_t hash() const noexcept override { return hash_; }
    bool equals(const FamilyArgument& other) const noexcept override {
        const auto* typed = dynamic_cast<const TypedArgument*>(&other);
        return typed != nullptr && typed->value == value;
    }
    const A value;

  private:
    std::size_t hash_;
};

struct ProviderMeta {
    std::string name;
    bool autoDispose = false;
};

// Selects the constructors that bind a provider to an existing definition (families, overrides).
struct BoundTag {};

inline std::shared_ptr<const ProviderMeta> makeMeta(ProviderOptions options) {
    return std::make_shared<const ProviderMeta>(
        ProviderMeta{std::move(options.name), options.autoDispose});
}

}  // namespace detail

class ProviderKey {
  public:
    ProviderKey() = default;
    ProviderKey(const void* identity, std::shared_ptr<const detail::FamilyArgument> argument)
        : identity_(identity), argument_(std::move(argument)) {}

    const void* identity() const noexcept { return identity_; }
    const detail::FamilyArgument* argument() const noexcept { return argument_.get(); }
    const std::shared_ptr<const detail::FamilyArgument>& argumentHandle() const noexcept {
        return argument_;
    }
    std::size_t hash() const noexcept {
        const std::size_t base = std::hash<const void*>{}(identity_);
        return argument_ ? detail::combineHash(base, argument_->hash()) : base;
    }
    friend bool operator==(const ProviderKey& a, const ProviderKey& b) noexcept {
        if (a.identity_ != b.identity_ || (a.argument_ == nullptr) != (b.argument_ == nullptr)) {
            return false;
        }
        return a.argument_ == nullptr || a.argument_->equals(*b.argument_);
    }

    struct Hash {
        std::size_t operator()(const ProviderKey& key) const noexcept { return key.hash(); }
    };

  private:
    const void* identity_ = nullptr;
    std::shared_ptr<const detail::FamilyArgument> argument_;
};

class ProviderBase {
  public:
    virtual ~ProviderBase() = default;

    const std::string& name() const noexcept { return meta_->name; }
    bool isAutoDispose() const noexcept { return meta_->autoDispose; }
    const ProviderKey& key() const noexcept { return key_; }

    // Makes the element that holds this provider's state inside a container.
    virtual std::shared_ptr<detail::ElementBase> createElement() const = 0;

  protected:
    ProviderBase(std::shared_ptr<const detail::ProviderMeta> meta, ProviderKey key)
        : meta_(std::move(meta)), key_(std::move(key)) {}

    const std::shared_ptr<const detail::ProviderMeta>& meta() const noexcept { return meta_; }

  private:
    std::shared_ptr<const detail::ProviderMeta> meta_;
    ProviderKey key_;
};

// Replaces a provider (or every member of a family) inside one container; made by the
// providers' overrideWith / overrideWithValue and passed to the ProviderContainer constructor.
class ProviderOverride {
  public:
    using FamilyFactory =
        std::function<std::shared_ptr<const ProviderBase>(const ProviderBase& member)>;

    ProviderOverride(ProviderKey key, std::shared_ptr<const ProviderBase> replacement)
        : key_(std::move(key)), replacement_(std::move(replacement)) {}
    ProviderOverride(const void* family, FamilyFactory factory)
        : key_(family, nullptr), familyFactory_(std::move(factory)) {}

    const ProviderKey& key() const noexcept { return key_; }
    bool isFamilyOverride() const noexcept { return familyFactory_ != nullptr; }

    std::shared_ptr<const ProviderBase> replacementFor(const ProviderBase& provider) const {
        return familyFactory_ ? familyFactory_(provider) : replacement_;
    }

  private:
    ProviderKey key_;
    std::shared_ptr<const ProviderBase> replacement_;
    FamilyFactory familyFactory_;
};

}  // namespace kestrova
