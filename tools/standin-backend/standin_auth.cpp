// The stand-in's "/auth/v1": sign-up, password and refresh-token grants, the user, sign-out and
// recovery. Passwords are kept as salted PBKDF2 hashes; refresh tokens rotate on every use.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <ctime>

#include "core/json/json_reader.h"
#include "standin_internal.h"

namespace kestrova::standin {
namespace {

// Serves the account routes from the users and sessions tables. A request passes the apikey check,
// then pending e-mail confirmations are written to the database, then its route is matched;
// sign-up, token, recover, resend and verify come before the access token check, the user and
// logout routes after it. Successful sign-ins end in issueSession, which stores a refresh token
// and answers with the token pair. Recovery tokens, followed confirmation links and the resend
// count are kept in memory under mailMutex, apart from the database.
std::string hashPassword(const std::string& password, const std::string& salt) {
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()),
                      static_cast<int>(salt.size()), 10000, EVP_sha256(), sizeof out, out);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char b : out) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0xF];
    }
    return hex;
}

// The HTTP status is repeated as a number in "code", while the name a client can branch on is in
// "error_code".
void authError(SoupServerMessage* msg, int status, const std::string& code,
               const std::string& message) {
    respondJson(msg, status, Json{{"code", status}, {"error_code", code}, {"msg", message}});
}

std::string newUuid() {
    std::string hex = randomHex(16);
    // Marks the id as a version 4 UUID: digit 12 opens the third group and holds the version.
    hex[12] = '4';
    // Digit 16 opens the fourth group and must be 8, 9, a or b for the standard variant. The
    // character code is used as the number: '7' is 55, 55 % 4 is 3, which picks 'b'.
    hex[16] = "89ab"[hex[16] % 4];
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20);
}

std::string isoFromSeconds(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // Fills the caller's own struct in UTC, which the Z in the format promises; 0 gives
    // 1970-01-01T00:00:00Z.
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

}  // namespace

void StandinBackend::Impl::applyConfirmations() {
    std::set<std::string> emails;
    {
        std::lock_guard lock(mailMutex);
        // Takes the whole set and leaves an empty one, so each followed link is handled once and
        // the database work below runs without the lock.
        emails.swap(confirmedByLink);
    }
    for (const auto& email : emails) {
        // The IS NULL condition keeps the first confirmation time when a link is followed again.
        // An address without an account matches no row.
        Statement confirm(db,
                          "UPDATE users SET email_confirmed_at = ? WHERE email = ? AND "
                          "email_confirmed_at IS NULL");
        confirm.bind(1, nowSeconds()).bind(2, email).step();
    }
}

// A token can still name a user who has no row any more, so its subject has to be looked up before
// it is relied on.
bool StandinBackend::Impl::userExists(const std::string& userId) {
    Statement user(db, "SELECT 1 FROM users WHERE id = ?");
    return user.bind(1, userId).step();
}

Json StandinBackend::Impl::userJson(const std::string& userId) {
    Statement user(db, "SELECT email, email_confirmed_at, user_metadata FROM users WHERE id = ?");
    // For an unknown user this gives a small object with only the id and audience, not an error.
    // Callers for whom that matters must check userExists first.
    if (!user.bind(1, userId).step()) {
        return Json{{"id", userId}, {"aud", "authenticated"}};
    }
    // An unconfirmed address is shown as a null time, and missing metadata as an empty object.
    return Json{{"id", userId},
                {"email", user.text(0)},
                {"aud", "authenticated"},
                {"email_confirmed_at",
                 user.isNull(1) ? Json(nullptr) : Json(isoFromSeconds(user.integer(1)))},
                {"user_metadata",
                 readJsonOrDiscarded<Json>(user.isNull(2) ? std::string("{}") : user.text(2))}};
}

void StandinBackend::Impl::handleAuth(Request& request) {
    const auto apikey = request.header("apikey");
    if (!apikey || *apikey != publicKey) {
        authError(request.msg, 401, "no_api_key", "No API key found in request");
        return;
    }
    // The path must begin with "/auth/v1", since that many characters are cut off unchecked:
    // "/auth/v1/token" becomes "/token".
    const std::string route = request.path.substr(std::string("/auth/v1").size());
    const Json body = readJsonOrDiscarded<Json>(request.body.empty() ? "{}" : request.body);
    // Must run before the routes below: the password grant reads email_confirmed_at from the
    // database, so a link followed a moment ago would otherwise still be refused as not confirmed.
    applyConfirmations();
    // Adds a sessions row for a new refresh token and sends the whole answer, so a caller has to
    // return right after it. The session id comes from the caller: a fresh one for a sign-in, the
    // old one for a refresh.
    auto issueSession = [&](const std::string& userId, const std::string& email,
                            const std::string& sessionId) {
        const std::string refresh = randomHex(24);
        Statement insert(db,
                         "INSERT INTO sessions(refresh_token, user_id, session_id) VALUES(?,?,?)");
        insert.bind(1, refresh).bind(2, userId).bind(3, sessionId).step();
        // The same option gives both the relative and the absolute expiry: with 3600 seconds,
        // expires_at is the present time plus 3600.
        const std::int64_t lifetime = options.accessTokenLifetime.count();
        respondJson(request.msg, 200,
                    Json{{"access_token", issueAccessToken(userId, email, sessionId)},
                         {"token_type", "bearer"},
                         {"expires_in", lifetime},
                         {"expires_at", nowSeconds() + lifetime},
                         {"refresh_token", refresh},
                         {"user", userJson(userId)}});
    };

    if (request.method == "POST" && route == "/signup") {
        const std::string email = body.value("email", "");
        const std::string password = body.value("password", "");
        // Only the presence of an @ is checked, so an empty or missing address fails here too.
        if (email.find('@') == std::string::npos) {
            authError(request.msg, 400, "validation_failed", "Unable to validate email address");
            return;
        }
        // Counts bytes, not letters, so a password of three two-byte characters passes.
        if (password.size() < 6) {
            authError(request.msg, 422, "weak_password",
                      "Password should be at least 6 characters.");
            return;
        }
        Statement existing(db, "SELECT 1 FROM users WHERE email = ?");
        if (existing.bind(1, email).step()) {
            authError(request.msg, 422, "user_already_exists", "User already registered");
            return;
        }
        const std::string id = newUuid();
        const std::string salt = randomHex(16);
        // Read once and used both for the stored row and for the kind of answer, so the two agree
        // even if a test flips the switch during the request.
        const bool confirmFirst = currentSwitches().requireEmailConfirmation;
        // The values go in by position, without column names, so the binds must keep the order of
        // the table's columns. The sixth stays null until the address is confirmed, which blocks
        // the password grant.
        Statement insert(db, "INSERT INTO users VALUES(?,?,?,?,?,?,?)");
        insert.bind(1, id)
            .bind(2, email)
            .bind(3, salt)
            .bind(4, hashPassword(password, salt))
            .bind(5, nowSeconds())
            .bind(6, confirmFirst ? Json(nullptr) : Json(nowSeconds()))
            .bind(7, body.value("data", Json::object()).dump())
            .step();
        // The box ticked on the sign-up form comes as "pending_legal_acceptance": the backend
        // records it as the account's acceptance of those documents when they are the current
        // ones, so the app need not ask again.
        const Switches now = currentSwitches();
        const Json data = body.value("data", Json::object());
        // Sign-up succeeds whatever comes in this field; an acceptance that is missing, malformed
        // or ignored by the switch just leaves no row.
        if (!now.signupAcceptanceIgnored && data.is_object() &&
            data.contains("pending_legal_acceptance") &&
            data["pending_legal_acceptance"].is_object()) {
            const Json& pending = data["pending_legal_acceptance"];
            // Both versions must equal the current ones. They are compared as JSON values, so a
            // number or a missing version is simply unequal and not a type error.
            if (pending.value("terms_version", Json()) == Json(now.termsVersion) &&
                pending.value("privacy_version", Json()) == Json(now.privacyVersion)) {
                Statement accept(db, "INSERT OR REPLACE INTO legal_acceptance VALUES(?,?,?,?)");
                accept.bind(1, id)
                    .bind(2, now.termsVersion)
                    .bind(3, now.privacyVersion)
                    .bind(4, nowSeconds())
                    .step();
            }
        }
        if (confirmFirst) {
            // The confirmation e-mail goes out; the user signs in after following its link.
            respondJson(request.msg, 200, userJson(id));
            return;
        }
        // Without the confirmation step, signing up also signs the user in, under a new session
        // id.
        issueSession(id, email, randomHex(8));
        return;
    }
    if (request.method == "POST" && route == "/token") {
        const std::string grant = request.param("grant_type").value_or("");
        if (grant == "password") {
            Statement user(db,
                           "SELECT id, password_salt, password_hash, email_confirmed_at FROM users "
                           "WHERE email = ?");
            const std::string email = body.value("email", "");
            const std::string password = body.value("password", "");
            // An unknown address and a wrong password get the same answer. The step must come
            // first, since the salt and the hash are read from the row it finds.
            if (!user.bind(1, email).step() ||
                hashPassword(password, user.text(1)) != user.text(2)) {
                authError(request.msg, 400, "invalid_credentials", "Invalid login credentials");
                return;
            }
            // Checked after the password, so only someone who knows the password learns that the
            // address is unconfirmed.
            if (user.isNull(3)) {
                authError(request.msg, 400, "email_not_confirmed", "Email not confirmed");
                return;
            }
            issueSession(user.text(0), email, randomHex(8));
            return;
        }
        if (grant == "refresh_token") {
            Statement session(db,
                              "SELECT s.user_id, s.session_id, s.revoked, u.email FROM sessions s "
                              "JOIN users u ON u.id = s.user_id WHERE s.refresh_token = ?");
            // A refresh token that was already used or signed out gets the same answer as one that
            // never existed.
            if (!session.bind(1, body.value("refresh_token", "")).step() ||
                session.integer(2) != 0) {
                authError(request.msg, 400, "refresh_token_not_found",
                          "Invalid Refresh Token: Refresh Token Not Found");
                return;
            }
            const std::string userId = session.text(0);
            const std::string sessionId = session.text(1);
            const std::string email = session.text(3);
            // The old token is revoked before the new one is issued under the same session id. If
            // A is exchanged for B, sending A again gives 400 while B still works, and a logout
            // ends both.
            Statement revoke(db, "UPDATE sessions SET revoked = 1 WHERE refresh_token = ?");
            revoke.bind(1, body.value("refresh_token", "")).step();
            issueSession(userId, email, sessionId);
            return;
        }
        authError(request.msg, 400, "unsupported_grant_type", "Unsupported grant type");
        return;
    }
    if (request.method == "POST" && route == "/recover") {
        // The same answer whether or not the address has an account.
        Statement user(db, "SELECT 1 FROM users WHERE email = ?");
        const std::string email = body.value("email", "");
        // A token is made only for an address with an account. Asking again replaces the earlier
        // token, so only the latest works.
        if (user.bind(1, email).step()) {
            std::lock_guard lock(mailMutex);
            recoveryTokens[email] = randomHex(20);
        }
        respondJson(request.msg, 200, Json::object());
        return;
    }
    if (request.method == "POST" && route == "/resend") {
        {
            std::lock_guard lock(mailMutex);
            // Nothing is sent; the request is only counted, whatever address it names.
            ++resentConfirmations;
        }
        respondJson(request.msg, 200, Json::object());
        return;
    }
    if (request.method == "POST" && route == "/verify") {
        // A recovery link: its token signs the user in once.
        const std::string tokenHash = body.value("token_hash", "");
        std::string email;
        {
            std::lock_guard lock(mailMutex);
            for (auto it = recoveryTokens.begin(); it != recoveryTokens.end(); ++it) {
                // An empty token_hash never matches, and a type other than "recovery" finds
                // nothing and leaves the token usable.
                if (!tokenHash.empty() && body.value("type", "") == "recovery" &&
                    it->second == tokenHash) {
                    email = it->first;
                    // Removed before the session is issued, so a second use of the link ends in
                    // the 403 below. The loop must stop here, because the iterator is no longer
                    // valid.
                    recoveryTokens.erase(it);
                    break;
                }
            }
        }
        Statement user(db, "SELECT id FROM users WHERE email = ?");
        // The empty test comes first, so the database is asked only when a token matched.
        if (email.empty() || !user.bind(1, email).step()) {
            authError(request.msg, 403, "otp_expired", "Token has expired or is invalid");
            return;
        }
        issueSession(user.text(0), email, randomHex(8));
        return;
    }
    // The rest needs a signed-in user.
    std::string bearer;
    if (const auto authorization = request.header("Authorization")) {
        // Cuts the seven characters of "Bearer ". Without the header or with another scheme the
        // token stays empty and goes to verify like that.
        bearer = authorization->rfind("Bearer ", 0) == 0 ? authorization->substr(7) : "";
    }
    TokenError error;
    const std::optional<Claims> claims = verify(bearer, error);
    // A token can pass verify and still name no user. It is refused too, with a text of its own,
    // since error.message belongs to a failed check.
    if (!claims || claims->sub.empty()) {
        authError(request.msg, 401, "bad_jwt", claims ? "invalid JWT: no user" : error.message);
        return;
    }
    if (request.method == "GET" && route == "/user") {
        // Needed because userJson would answer for a deleted user with a bare id and status 200.
        if (!userExists(claims->sub)) {
            authError(request.msg, 403, "user_not_found",
                      "User from sub claim in JWT does not exist");
            return;
        }
        respondJson(request.msg, 200, userJson(claims->sub));
        return;
    }
    if (request.method == "PUT" && route == "/user") {
        // The password is the only thing changed here, so a request without one is refused as too
        // weak.
        const std::string password = body.value("password", "");
        if (password.size() < 6) {
            authError(request.msg, 422, "weak_password",
                      "Password should be at least 6 characters.");
            return;
        }
        const std::string salt = randomHex(16);
        // Salt and hash change in one statement, so a sign-in never sees the new salt beside the
        // old hash. Existing sessions are left as they are.
        Statement update(db, "UPDATE users SET password_salt = ?, password_hash = ? WHERE id = ?");
        update.bind(1, salt).bind(2, hashPassword(password, salt)).bind(3, claims->sub).step();
        respondJson(request.msg, 200, userJson(claims->sub));
        return;
    }
    if (request.method == "POST" && route == "/logout") {
        // Revokes every refresh token issued under this session id, including those from earlier
        // refreshes. The user's other sessions stay signed in.
        Statement revoke(db, "UPDATE sessions SET revoked = 1 WHERE session_id = ?");
        revoke.bind(1, claims->sessionId).step();
        soup_server_message_set_status(request.msg, 204, nullptr);
        return;
    }
    // Reached only with a valid access token; without one, an unknown route gets the 401 above.
    authError(request.msg, 404, "not_found", "Not found");
}

}  // namespace kestrova::standin
