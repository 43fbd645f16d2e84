#pragma once

#include <QString>

#include <memory>

namespace lustrane {

// Where the user's token for the photo service is kept: the desktop's protected
// credential store, or, when none is running, memory for the rest of the run.
// It is never written in the clear.
class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual QString read() = 0;
    virtual void write(const QString& token) = 0;
    virtual void remove() = 0;
    // False when the token lasts only as long as the program runs.
    virtual bool persistent() const = 0;
};

// The token of this run only.
class MemoryTokenStore : public TokenStore {
public:
    QString read() override { return m_token; }
    void write(const QString& token) override { m_token = token; }
    void remove() override { m_token.clear(); }
    bool persistent() const override { return false; }

private:
    QString m_token;
};

// The entry "token" of the service "<application>/Flickr" in the Secret Service
// (through QtKeychain). When the store cannot be reached, the token is kept in
// memory for the run, and persistent() says so.
class KeychainTokenStore : public TokenStore {
public:
    explicit KeychainTokenStore(const QString& service);
    QString read() override;
    void write(const QString& token) override;
    void remove() override;
    bool persistent() const override { return m_available; }

private:
    QString m_service;
    bool m_available = true;
    MemoryTokenStore m_fallback;
};

// The process's store: the keychain one unless a test installed another.
TokenStore& flickrTokenStore();
void setFlickrTokenStore(std::shared_ptr<TokenStore> store);

// Moves a token that an older version left in the plain settings ("Flickr"/"token")
// into store and removes it from the settings.
void moveLegacyToken(TokenStore& store);

} // namespace lustrane
