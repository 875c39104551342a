#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <tuple>

// Credentials in the shapes a terminal shows them, each with a look-alike that holds none, built from a fixed
// pseudo-random generator: the same values on every run, and no literal that a secret scanner would take for a leak.
// Shared by the rule set's own test and the test that sends them through a real shell to the stored exits.
namespace CredentialShapes {
using namespace Qt::StringLiterals;

inline const QString hex = u"0123456789abcdef"_s;
inline const QString letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s;
inline const QString lowerLetters = u"abcdefghijkmnopqrstuvwxyz"_s;
// What crypt writes its salts and hashes in.
inline const QString cryptAlphabet = u"./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s;

// `size` characters from `alphabet`, the same on every run for one seed.
inline QString fake(qsizetype size, quint32 seed,
                    const QString& alphabet = u"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0123456789"_s)
{
    QString out;
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out += alphabet.at((seed >> 8) % alphabet.size());
    }
    return out;
}

// A passphrase of three made-up lower-case words joined by `joiner` ("qzmfe_kdirp_xowle"), or in camelCase when the
// joiner is empty ("qzmfeKdirpXowle").
inline QString passphrase(quint32 seed, const QString& joiner)
{
    QString out;
    for (int i = 0; i < 3; ++i) {
        QString word = fake(5 + i, seed + quint32(i), lowerLetters);
        if (joiner.isEmpty() && i > 0)
            word[0] = word.at(0).toUpper();
        else if (i > 0)
            out += joiner;
        out += word;
    }
    return out;
}

// A made-up capitalised word before `word` ("QzmfekPassword"): a value that names a secret.
inline QString namedLike(quint32 seed, const QString& word)
{
    QString out = fake(6, seed, lowerLetters);
    out[0] = out.at(0).toUpper();
    return out + word;
}

// How the shape reaches a terminal: typed at the prompt (a command line, echoed back), or printed by a program (the
// content of a file).
enum class Entry { Typed, Printed };

struct Shape
{
    QByteArray name;
    QString before;
    QString secret;
    QString after;
    QString lookAlike;
    Entry entry;

    QString text() const { return before + secret + after; }
};

// Whether `text` still shows `secret`, whole or a piece of it (a run of four or more of its letters and digits): a
// value masked only up to an operator character inside it ("[redacted]&3dor") still shows.
inline bool shows(const QString& text, const QString& secret)
{
    if (text.contains(secret))
        return true;
    QString piece;
    for (const QChar c : secret + u' ') {
        if (c.isLetterOrNumber()) {
            piece += c;
            continue;
        }
        if (piece.size() >= 4 && text.contains(piece))
            return true;
        piece.clear();
    }
    return false;
}

// A line of a credential file in the forms a user meets it: shown by cat, echoed or written by printf into the file,
// a line of a here-document, the quoted value of a variable.
inline QList<Shape> fileLineForms(const QByteArray& name, const QString& file, const QString& before,
                                  const QString& secret, const QString& after, const QString& lookAlike)
{
    return {
        { name + ", in the file", before, secret, after, lookAlike, Entry::Printed },
        { name + ", echoed into the file", u"echo '"_s + before, secret, after + u"' >> "_s + file, lookAlike,
          Entry::Typed },
        { name + ", written by printf", u"printf '"_s + before, secret, after + u"\\n' > "_s + file, lookAlike,
          Entry::Typed },
        { name + ", in a here-document", u"cat >> "_s + file + u" <<'EOF'\n"_s + before, secret, after + u"\nEOF"_s,
          lookAlike, Entry::Typed },
        { name + ", in a variable", u"export LINE=\""_s + before, secret, after + u"\""_s, lookAlike, Entry::Typed },
    };
}

// A command line in the forms a user meets it: typed at the prompt, a line of a script shown by cat, run by sudo, run
// on another host by ssh, and read by a shell from a here-document; the look-alike in the same form where it is one
// line.
inline QList<Shape> commandForms(const QByteArray& name, const QString& before, const QString& secret,
                                 const QString& after, const QString& lookAlike)
{
    return {
        { name + ", typed", before, secret, after, lookAlike, Entry::Typed },
        { name + ", in a script", before, secret, after, lookAlike, Entry::Printed },
        { name + ", run by sudo", u"sudo "_s + before, secret, after, u"sudo "_s + lookAlike, Entry::Typed },
        { name + ", run on another host", u"ssh mq1 '"_s + before, secret, after + u"'"_s,
          u"ssh mq1 '"_s + lookAlike + u"'"_s, Entry::Typed },
        { name + ", read from a here-document", u"bash <<'EOF'\n"_s + before, secret, after + u"\nEOF"_s, lookAlike,
          Entry::Typed },
    };
}

// A command line that sits in single quotes, each quote of its own written '\'' as bash writes it: echoed, in a
// variable, as an alias's body (typed, and as alias shows it), run by "bash -c" and on another host. `before` and
// `after` are the command's parts with their quotes as typed alone.
inline QList<Shape> requotedForms(const QByteArray& name, const QString& before, const QString& secret,
                                  const QString& after, const QString& lookAlike)
{
    const auto requoted = [](QString text) { return text.replace(u"'"_s, u"'\\''"_s); };
    const QString held = requoted(before);
    const QString closing = requoted(after) + u"'"_s;
    const QString other = requoted(lookAlike) + u"'"_s;
    QList<Shape> shapes;
    for (const auto& [form, start, entry] : { std::tuple { ", echoed", u"echo '"_s, Entry::Typed },
                                              std::tuple { ", in a variable", u"export CMD='"_s, Entry::Typed },
                                              std::tuple { ", as an alias", u"alias db='"_s, Entry::Typed },
                                              std::tuple { ", as alias shows it", u"alias db='"_s, Entry::Printed },
                                              std::tuple { ", run by bash -c", u"bash -c '"_s, Entry::Typed },
                                              std::tuple { ", run on another host", u"ssh db1 '"_s, Entry::Typed } })
        shapes.append({ name + form, start + held, secret, closing, start + other, entry });
    return shapes;
}

// Shapes known by where the credential stands: under a name that says secret whatever the value's shape, after a
// password option, in a connection form, after "config set", as a password hash, or behind a published prefix about
// its published length.
inline QList<Shape> contextShapes()
{
    const auto typed = Entry::Typed;
    const auto printed = Entry::Printed;
    QList<Shape> shapes {
        // A name that says secret, in the forms of env, shell, YAML, INI, TOML, properties, XML and JSON.
        { "env, words joined by _", u"export DB_PASSWORD="_s, passphrase(101, u"_"_s), u""_s,
          u"export DB_PASSWORD=$VAULT_DB_PASSWORD"_s, typed },
        { "shell set", u"set -gx API_TOKEN "_s, passphrase(102, u"-"_s), u""_s, u"set -gx API_TOKEN $CI_TOKEN"_s,
          typed },
        { "inline before a command", u"PGPASSWORD="_s, passphrase(103, QString()), u" psql -h db app"_s,
          u"PGPASSWORD= psql -h db app"_s, typed },
        { "yaml camelCase", u"  password: "_s, passphrase(104, QString()), u""_s, u"  password: ${DB_PASSWORD}"_s,
          printed },
        { "ini with spaces, dotted", u"password = "_s, passphrase(105, u"."_s), u""_s, u"password = %DB_PASSWORD%"_s,
          printed },
        { "toml", u"api_key = \""_s, passphrase(106, u"-"_s), u"\""_s, u"api_key = \"<your-api-key>\""_s, printed },
        { "properties", u"spring.datasource.password="_s, passphrase(107, QString()), u""_s,
          u"spring.datasource.password=${DB_PASS}"_s, printed },
        { "xml element", u"<password>"_s, passphrase(108, u"_"_s), u"</password>"_s,
          u"<password>${db.password}</password>"_s, printed },
        { "xml dotted element", u"<db.secret>"_s, passphrase(109, QString()), u"</db.secret>"_s,
          u"<db.secret-file>/run/secrets/db</db.secret-file>"_s, printed },
        { "json camelCase name and value", u"{\"clientSecret\": \""_s, passphrase(110, QString()), u"\"}"_s,
          u"{\"clientSecret\": \"***\"}"_s, printed },
        { "pass", u"pass: "_s, passphrase(111, u"_"_s), u""_s, u"pass: <placeholder>"_s, printed },
        { "pwd", u"MYSQL_PWD="_s, passphrase(112, QString()), u""_s, u"OLDPWD=/home/remy"_s, printed },
        { "secret, member access beside", u"secret: "_s, passphrase(113, u"."_s), u""_s, u"secret: self.secret"_s,
          printed },
        { "token, call beside", u"token: "_s, passphrase(114, QString()), u""_s, u"token: getToken()"_s, printed },
        { "api key, type annotation beside", u"  apiKey: "_s, passphrase(115, QString()), u""_s, u"  apiKey: string;"_s,
          printed },
        { "api key in words", u"Your API key: "_s, passphrase(116, u"_"_s), u""_s, u"API key: string"_s, printed },
        { "key with a generated value", u"key = "_s, fake(24, 117), u""_s, u"key = createdAt"_s, printed },
        { "auth", u"auth: "_s, passphrase(118, u"_"_s), u""_s, u"auth: true"_s, printed },
        { "credential", u"credential = "_s, passphrase(119, u"."_s), u""_s, u"credential.helper=store"_s, printed },
        { "passphrase", u"passphrase: "_s, passphrase(120, u"."_s), u""_s, u"passphrase: <passphrase>"_s, printed },
        { "private key, import beside", u"private_key: "_s, passphrase(121, QString()), u""_s,
          u"use crate::auth::token::Token;"_s, printed },
        // Password options by their meaning, also inside quotes.
        { "alias body", u"alias db='mysql -u root -p"_s, fake(14, 130), u" shop'"_s,
          u"alias db='mysql -u root -p shop'"_s, typed },
        { "remote command", u"ssh db1 \"mysqldump -u root -p"_s, fake(14, 131), u" shop > dump.sql\""_s,
          u"ssh db1 \"mysqldump -u root -p shop\""_s, typed },
        { "echoed command", u"echo 'vendorcli --user alice -a "_s, fake(14, 132), u"'"_s,
          u"echo 'pgrep -u root -a nginx'"_s, typed },
        { "-p after -u of any program", u"vendorcli -u alice -p "_s, fake(14, 133), u" sync"_s,
          u"journalctl -u nginx -p err"_s, typed },
        { "-P after -U, then another command", u"dbtool -U sa -P "_s, fake(14, 134), u"; dbtool --version"_s,
          u"pgbench -U bench -P 5 app"_s, typed },
        { "-w after --user", u"ldaptool --user alice -w "_s, fake(14, 135), u""_s, u"psql -U app -w -h db"_s, typed },
        { "glued user, glued -p", u"dbtool -ualice -p"_s, fake(14, 136), u""_s, u"dbtool -ualice -p3306"_s, typed },
        { "-auth user:secret", u"vncviewer -auth alice:"_s, fake(14, 137), u" host:1"_s,
          u"Xvfb :99 -auth /tmp/xvfb-auth"_s, typed },
        { "--auth", u"vendorcli --auth "_s, fake(14, 138), u""_s, u"mongod --auth --port 27017"_s, typed },
        { "user/pass@host", u"sqlplus scott/"_s, fake(12, 139), u"@orcl"_s, u"uses: actions/checkout@v4"_s, typed },
        { "user/pass@host:port/service", u"expdp system/"_s, fake(12, 140), u"@db.example.com:1521/ORCL"_s,
          u"docker pull library/nginx@sha256:"_s + fake(64, 140, hex), typed },
        { "config set", u"aws configure set aws_secret_access_key "_s, fake(40, 141), u""_s,
          u"aws configure set region eu-west-1"_s, typed },
        { "config set of a camelCase name", u"yarn config set npmAuthToken "_s, fake(36, 142), u""_s,
          u"npm config set registry https://registry.npmjs.org/"_s, typed },
        // Password hashes and the plain password given to htpasswd.
        { "md5 crypt", u"alice:$1$"_s, fake(8, 150, cryptAlphabet) + u"$"_s + fake(22, 151, cryptAlphabet), u""_s,
          u"awk '{print $1$2}' users"_s, printed },
        { "apache md5", u"alice:$apr1$"_s, fake(8, 152, cryptAlphabet) + u"$"_s + fake(22, 153, cryptAlphabet), u""_s,
          u"price: $1 and $2"_s, printed },
        { "bcrypt", u"alice:$2y$10$"_s, fake(53, 154, cryptAlphabet), u""_s, u"\"$2y$\" is bcrypt's id"_s, printed },
        { "sha-256 crypt with rounds", u"$5$rounds=5000$"_s,
          fake(16, 155, cryptAlphabet) + u"$"_s + fake(43, 156, cryptAlphabet), u""_s, u"costs $5 a month"_s, printed },
        { "sha-512 crypt in shadow", u"alice:$6$"_s,
          fake(16, 157, cryptAlphabet) + u"$"_s + fake(86, 158, cryptAlphabet), u":19700:0:99999:7:::"_s,
          u"alice:x:1000:1000::/home/alice:/bin/bash"_s, printed },
        { "yescrypt in shadow", u"remy:$y$j9T$"_s, fake(22, 159, cryptAlphabet) + u"$"_s + fake(43, 160, cryptAlphabet),
          u":19701:0:99999:7:::"_s, u"remy:*:19701:0:99999:7:::"_s, printed },
        { "argon2", u"$argon2id$v=19$m=65536,t=3,p=4$"_s,
          fake(22, 161, letters + u"0123456789+/"_s) + u"$"_s + fake(43, 162, letters + u"0123456789+/"_s), u""_s,
          u"argon2id is the default"_s, printed },
        { "htpasswd sha", u"alice:{SHA}"_s, QString::fromLatin1(fake(20, 163).toLatin1().toBase64()), u""_s,
          u"{SHA} marks a SHA-1 hash"_s, printed },
        { "htpasswd -b", u"htpasswd -b .htpasswd alice "_s, fake(14, 164), u""_s, u"htpasswd -c .htpasswd alice"_s,
          typed },
        { "htpasswd -nbB", u"htpasswd -nbB alice "_s, fake(14, 165), u""_s, u"htpasswd -n alice"_s, typed },
        // Published prefixes with a run a few characters off the published length, or in another case.
        { "google key one short", u"maps "_s, u"AIza"_s + fake(34, 170), u""_s, u"AIza is the prefix"_s, printed },
        { "age identity in small letters", u""_s, u"age-secret-key-1"_s + fake(58, 171, hex + u"ghjklmnpqrstuvwxyz"_s),
          u""_s, u"AGE-SECRET-KEY-1 is the prefix"_s, printed },
        { "model hub token with digits", u"HF "_s, u"hf_"_s + fake(34, 172), u""_s, u"hf_hub_download(repo_id)"_s,
          printed },
        { "chat client token", u"cookie "_s, u"xoxc-"_s + fake(11, 173, hex.left(10)) + u"-"_s + fake(40, 174), u""_s,
          u"xoxo-gossip-girl-s01e01"_s, printed },
        { "registry token two short", u"//registry.npmjs.org/:_authToken "_s, u"npm_"_s + fake(34, 175), u""_s,
          u"npm_config_cache=/home/remy/.npm"_s, printed },
        // A .netrc entry wherever it stands in a line, beside a log line that speaks of a login and a password.
        { "netrc entry typed at the prompt", u"machine api.example.com login remy password "_s, fake(16, 200), u""_s,
          u"echo 'login failed for user remy: password mismatch'"_s, typed },
        // Values made of operator characters in configuration files, beside code at the start of its line.
        { "env output of a value with spaces", u"DB_PASS="_s,
          fake(4, 230) + u"0"_s + fake(2, 230) + u" "_s + fake(5, 231, lowerLetters) + u" "_s + fake(6, 232), u""_s,
          u"    password = getPassword();"_s, printed },
        { "yaml value with a bar", u"  password: "_s, fake(8, 233) + u"|"_s + fake(6, 234), u""_s, u"  password: str"_s,
          printed },
        { "value with a comma and brackets", u"secret = "_s,
          fake(8, 235) + u","_s + fake(5, 236) + u")"_s + fake(5, 237), u"}"_s, u"self.secret = value"_s, printed },
        { "env value of a few letters after export", u"export DB_PASS="_s, fake(6, 238, letters), u""_s,
          u"  secret: SecretString;"_s, printed },
        // Connection strings and SQL.
        { "connection string Pwd", u"Server=db01;Uid=sa;Pwd="_s, fake(14, 240), u";Database=app"_s,
          u"PWD=/home/remy/src/shop"_s, printed },
        { "odbc password in braces", u"export CONN='Driver={ODBC Driver 18};Server=db01;Uid=sa;PWD={"_s,
          fake(7, 241) + u";"_s + fake(7, 242), u"};'"_s,
          u"export CONN='Driver={ODBC Driver 18};Server=db01;Trusted_Connection=yes;'"_s, typed },
        { "yaml pwd", u"  pwd: "_s, fake(14, 243), u""_s, u"  pwd: /srv/app"_s, printed },
        { "sql identified by", u"CREATE USER 'app'@'%' IDENTIFIED BY '"_s, fake(8, 244) + u"&"_s + fake(5, 245),
          u"';"_s, u"GRANT SELECT ON shop.* TO 'app'@'%';"_s, printed },
        { "sql identified by a bare word", u"ALTER USER scott IDENTIFIED BY "_s, fake(12, 246), u";"_s,
          u"-- the key is identified by its fingerprint"_s, printed },
        { "sql with password", u"psql -c \"ALTER ROLE app WITH LOGIN PASSWORD '"_s, fake(14, 247), u"'\""_s,
          u"psql -c \"ALTER ROLE app PASSWORD NULL\""_s, typed },
        { "sql set password", u"SET PASSWORD FOR 'app'@'localhost' = PASSWORD('"_s, fake(14, 248), u"');"_s,
          u"SHOW GRANTS FOR 'app'@'localhost';"_s, printed },
        // Credential files with fixed fields.
        { "s3fs key id and secret", u"echo shop:AKIA"_s + fake(16, 250, letters.left(26) + u"234567"_s) + u":"_s,
          fake(40, 251), u" > ~/.passwd-s3fs"_s, u"s3fs shop /mnt/s3 -o passwd_file=~/.passwd-s3fs"_s, typed },
        { "putty private lines",
          u"PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\nComment: ed25519-key-20261214\nPublic-Lines: 2\n"_s
              + u"AAAAC3NzaC1lZDI1NTE5AAAAI"_s + fake(39, 252) + u"\n"_s + fake(4, 253) + u"\nPrivate-Lines: 1\n"_s,
          u"AAAAI"_s + fake(43, 254), u"\nPrivate-MAC: "_s + fake(64, 255, hex),
          u"Public-Lines: 2\nAAAAC3NzaC1lZDI1NTE5AAAAI"_s + fake(39, 256) + u"\n"_s + fake(4, 257), printed },
        // Passwords given to a program as arguments or on its input, beside options that take none.
        { "echoed into --password-stdin", u"echo "_s, fake(16, 260),
          u" | docker login -u remy --password-stdin ghcr.io"_s,
          u"cat ~/.ghcr | docker login -u remy --password-stdin ghcr.io"_s, typed },
        { "printf into --password-stdin", u"printf '%s' '"_s, fake(16, 261),
          u"' | podman login -u remy --password-stdin quay.io"_s, u"docker login ghcr.io"_s, typed },
        { "here-string into --password-stdin", u"docker login -u remy --password-stdin ghcr.io <<< '"_s, fake(16, 262),
          u"'"_s, u"docker run --rm -u 1000 -a stdout img"_s, typed },
        { "-p of a short lower-case word", u"vendorcli -u admin -p "_s, fake(7, 263, lowerLetters), u" sync"_s,
          u"ps -u remy -p 1,2,3"_s, typed },
        { "poetry http-basic", u"poetry config http-basic.internal remy "_s, fake(16, 264), u""_s,
          u"poetry config virtualenvs.in-project true"_s, typed },
        { "mysqladmin password", u"mysqladmin -u root -p password "_s, fake(14, 265), u""_s,
          u"mysqladmin -u root -p status"_s, typed },
        { "ssh-keygen passphrase", u"ssh-keygen -t ed25519 -N '"_s, passphrase(266, u" "_s), u"' -f ~/.ssh/ci"_s,
          u"ssh-keygen -t ed25519 -N '' -f ~/.ssh/ci"_s, typed },
        { "vault login token", u"vault login "_s, fake(26, 267), u""_s, u"vault login -method=oidc role=dev"_s, typed },
        { "user/pass@host with @", u"sqlplus scott/"_s, fake(6, 268) + u"@"_s + fake(6, 269), u"@orcl"_s,
          u"git clone git@github.com:org/repo.git"_s, typed },
        // Weak passwords on a line of their own: a short word, a word that names a secret, the key word itself, beside
        // a reference, a call or a type of the same shape.
        { "short value after export", u"export POSTGRES_PASSWORD="_s, fake(5, 300, lowerLetters), u""_s,
          u"export POSTGRES_PASSWORD=$PGPASS"_s, typed },
        { "short value given to a container", u"docker run -e POSTGRES_PASSWORD="_s, fake(5, 307, lowerLetters),
          u" -d postgres"_s, u"docker run -e POSTGRES_PASSWORD_FILE=/run/secrets/db -d postgres"_s, typed },
        { "short value in a compose list", u"      - POSTGRES_PASSWORD="_s, fake(5, 308, lowerLetters), u""_s,
          u"      - POSTGRES_PASSWORD=${POSTGRES_PASSWORD}"_s, printed },
        { "yaml value naming a secret", u"  password: "_s, namedLike(301, u"Password"_s), u""_s,
          u"  password: SecretStr"_s, printed },
        { "key word as the value", u"password = "_s, u"Password"_s, u""_s, u"password = getpass()"_s, printed },
        { "quoted short value", u"DB_PASSWORD=\""_s, fake(5, 302, lowerLetters), u"\""_s,
          u"DB_PASSWORD=\"${DB_PASSWORD}\""_s, printed },
        { "json short value", u"  \"token\": \""_s, fake(5, 303, lowerLetters), u"\","_s, u"  \"token\": \"\","_s,
          printed },
        { "xml short value", u"  <password>"_s, fake(5, 304, lowerLetters), u"</password>"_s,
          u"  <password>${env.NEXUS_PASSWORD}</password>"_s, printed },
        // Passwords a program reads on its input, given by echo, a here-string or a here-document, also in a remote
        // command, beside input to a program that reads none.
        { "echoed into sudo -S", u"echo "_s, fake(10, 310), u" | sudo -S apt-get update"_s,
          u"echo 'deb http://deb.debian.org/debian bookworm main' | sudo tee /etc/apt/sources.list"_s, typed },
        { "here-string into sudo -S", u"sudo -S systemctl restart app <<< '"_s, fake(10, 311), u"'"_s,
          u"sudo -u www-data tee -a /srv/app/events.log <<< 'restarted'"_s, typed },
        { "echoed into chpasswd", u"echo 'alice:"_s, fake(10, 312), u"' | chpasswd"_s,
          u"echo 'alice:x:1000:1000' | cut -d: -f1"_s, typed },
        { "here-document into chpasswd", u"chpasswd <<'EOF'\nalice:"_s, fake(10, 313), u"\nEOF"_s,
          u"cut -d: -f1 <<< 'alice:x:1000'"_s, typed },
        { "echoed into passwd --stdin", u"echo "_s, fake(10, 314), u" | passwd --stdin alice"_s, u"passwd -S alice"_s,
          typed },
        { "echoed into kinit", u"echo "_s, fake(10, 315), u" | kinit alice@EXAMPLE.COM"_s,
          u"kinit -k -t /etc/krb5.keytab host/db1.example.com"_s, typed },
        { "echoed into gpg's passphrase fd", u"echo "_s, fake(10, 316),
          u" | gpg --batch --passphrase-fd 0 -d notes.gpg"_s, u"echo notes | gpg --batch --status-fd 1 --clearsign"_s,
          typed },
        { "sudo -S in a remote command", u"ssh db1 \"echo "_s, fake(10, 317), u" | sudo -S systemctl restart app\""_s,
          u"ssh db1 \"echo ok | sudo tee /run/app.flag\""_s, typed },
        // The directory clients' bind password.
        { "ldapsearch bind password", u"ldapsearch -x -D \"cn=admin,dc=example,dc=com\" -w "_s, fake(12, 320),
          u" -b \"dc=example,dc=com\""_s,
          u"ldapsearch -x -D \"cn=admin,dc=example,dc=com\" -W -b \"dc=example,dc=com\""_s, typed },
        { "ldapmodify glued bind password", u"ldapmodify -x -D \"cn=admin,dc=example,dc=com\" -w"_s, fake(12, 321),
          u" -f change.ldif"_s, u"ldapmodify -x -D \"cn=admin,dc=example,dc=com\" -y /etc/ldap.secret -f change.ldif"_s,
          typed },
        // Wi-Fi keys given to nmcli and shown by it.
        { "nmcli connect password", u"nmcli dev wifi connect HomeNet password "_s, fake(12, 322), u""_s,
          u"nmcli dev wifi connect HomeNet --ask"_s, typed },
        { "nmcli psk setting", u"nmcli con modify HomeNet wifi-sec.psk "_s, passphrase(323, u"-"_s), u""_s,
          u"nmcli con modify HomeNet wifi-sec.key-mgmt wpa-psk"_s, typed },
        { "nmcli shows the psk", u"802-11-wireless-security.psk:            "_s, passphrase(324, u" "_s), u""_s,
          u"802-11-wireless-security.key-mgmt:       wpa-psk"_s, printed },
        // Session cookies in headers, curl's options, a variable and a cookie file (its tabs shown as blanks),
        // beside a setting's cookie.
        { "cookie header", u"> Cookie: theme=dark; sessionid="_s, fake(32, 330, hex), u""_s, u"> Cookie: theme=dark"_s,
          printed },
        { "set-cookie header", u"< Set-Cookie: sessionid="_s, fake(32, 331, hex), u"; Path=/; HttpOnly"_s,
          u"< Set-Cookie: theme=dark; Path=/; Max-Age=31536000"_s, printed },
        { "curl -b", u"curl -b 'sessionid="_s, fake(32, 332, hex), u"' https://app.example.com/api/me"_s,
          u"curl -b cookies.txt https://app.example.com/api/me"_s, typed },
        { "curl cookie header", u"curl -H 'Cookie: csrftoken="_s, fake(32, 333),
          u"; theme=dark' https://app.example.com/"_s,
          u"curl -H 'Cookie: theme=dark; lang=en' https://app.example.com/"_s, typed },
        { "cookie variable", u"export COOKIE='remember_user_token="_s, fake(24, 334), u"'"_s,
          u"export COOKIE='theme=dark'"_s, typed },
        { "cookie file", u"#HttpOnly_.example.com  TRUE  /  TRUE  1799999999  sessionid  "_s, fake(32, 335, hex), u""_s,
          u".example.com  TRUE  /  FALSE  1799999999  theme  dark"_s, printed },
        // Values shown on the lines after the command that shows them.
        { "printenv of a value with spaces", u"$ printenv DB_PASSWORD\n"_s, passphrase(340, u" "_s), u""_s,
          u"$ printenv EDITOR\nvim"_s, printed },
        { "read's answer echoed", u"$ read -p \"Password: \" P; echo \"$P\"\nPassword: "_s, fake(9, 341),
          u"\n"_s + fake(9, 341), u"$ read -p \"Host: \" H; echo \"$H\"\nHost: db01\ndb01"_s, printed },
    };
    // What an expect script sends to a password prompt, in the forms it is met, beside a script that answers another
    // prompt or sends a variable.
    shapes << Shape { "expect script in its file",
                      u"#!/usr/bin/expect -f\nspawn ssh admin@db1\nexpect \"assword:\"\nsend \""_s,
                      fake(12, 400),
                      u"\\r\"\ninteract"_s,
                      u"spawn ssh admin@db1\nexpect \"yes/no\"\nsend \"yes\\r\"\nexpect \"assword:\"\n"
                      u"send \"$env(DB1_PASSWORD)\\r\""_s,
                      printed }
           << Shape { "expect script typed with -c",
                      u"expect -c 'spawn ssh admin@db1; expect \"assword:\"; send \""_s,
                      fake(12, 401),
                      u"\\r\"; interact'"_s,
                      u"expect -c 'spawn ssh admin@db1; expect \"yes/no\"; send \"yes\\r\"; interact'"_s,
                      typed }
           << Shape { "expect script from a here-document",
                      u"expect <<'EOF'\nspawn ssh admin@db1\nexpect \"assword:\"\nsend \""_s,
                      fake(12, 402),
                      u"\\r\"\ninteract\nEOF"_s,
                      u"expect -c 'expect \"$ \"; send \"exit\\r\"'"_s,
                      typed }
           << Shape { "expect script echoed into its file",
                      u"echo 'spawn ssh admin@db1' > login.exp\necho 'expect \"assword:\"' >> login.exp\n"
                      u"echo 'send \""_s,
                      fake(12, 403),
                      u"\\r\"' >> login.exp"_s,
                      u"echo 'send \"exit\\r\"' >> login.exp"_s,
                      typed }
           << Shape { "expect branches",
                      u"expect {\n  \"yes/no\" { send \"yes\\r\"; exp_continue }\n  \"assword:\" { send \""_s,
                      fake(12, 404),
                      u"\\r\" }\n}"_s,
                      u"expect {\n  \"yes/no\" { send \"yes\\r\"; exp_continue }\n  \"$ \" { send \"exit\\r\" }\n}"_s,
                      printed }
           << Shape { "expect script as autoexpect writes it",
                      u"expect -exact \"Password: \"\nsend -- \""_s,
                      fake(12, 405),
                      u"\\r\""_s,
                      u"expect -exact \"Password: \"\nsend -- \"$env(DB1_PASSWORD)\\r\""_s,
                      printed };
    // Passwords given to a program as words of their own, beside the same command given other words, and the bind
    // password behind a switch in the same word.
    shapes << commandForms("rabbitmq user added", u"rabbitmqctl add_user alice "_s, fake(14, 410), u""_s,
                           u"rabbitmqctl set_user_tags alice administrator"_s)
           << commandForms("rabbitmq password changed", u"rabbitmqctl change_password alice "_s, fake(14, 411), u""_s,
                           u"rabbitmqctl set_permissions -p / alice .* .* .*"_s)
           << commandForms("object store alias", u"mc alias set local http://127.0.0.1:9000 minioadmin "_s,
                           fake(20, 412), u""_s, u"mc alias set local http://127.0.0.1:9000 --api S3v4"_s)
           << commandForms("redis-cli AUTH", u"redis-cli -h cache -p 6380 AUTH "_s, fake(14, 413), u""_s,
                           u"redis-cli -h cache -p 6380 GET auth:attempts"_s)
           << commandForms("openssl passwd", u"openssl passwd -6 -salt "_s + fake(8, 414) + u" "_s, fake(14, 415),
                           u""_s, u"openssl passwd -6 -in passwords.txt"_s)
           << commandForms("ldapsearch bind password behind a switch", u"ldapsearch -xw "_s, fake(12, 416),
                           u" -D cn=admin,dc=example,dc=com -b dc=example,dc=com"_s,
                           u"ldapsearch -xLLL -W -D cn=admin,dc=example,dc=com -b dc=example,dc=com"_s);
    shapes << Shape { "AUTH inside redis-cli",
                      u"127.0.0.1:6379> AUTH "_s,
                      fake(14, 417),
                      u"\nOK"_s,
                      u"127.0.0.1:6379> GET session:42\n\"dark\""_s,
                      printed }
           << Shape { "AUTH with a user inside redis-cli",
                      u"cache:6380[2]> auth alice "_s,
                      fake(14, 418),
                      u"\nOK"_s,
                      u"cache:6380[2]> ACL WHOAMI\n\"alice\""_s,
                      printed }
           << Shape { "ldapsearch bind password glued behind a switch",
                      u"ldapwhoami -xw"_s,
                      fake(12, 419),
                      u" -D cn=admin,dc=example,dc=com"_s,
                      u"ldapwhoami -xZZ -D cn=admin,dc=example,dc=com -W"_s,
                      typed };
    // A short password under a secret's name as a word of a command line, beside a reference and another name.
    shapes << commandForms("short value echoed", u"echo POSTGRES_PASSWORD="_s, fake(5, 420, lowerLetters), u""_s,
                           u"echo POSTGRES_PASSWORD=$PGPASS"_s)
           << Shape { "short value given to make",
                      u"make migrate DB_PASSWORD="_s,
                      fake(5, 421, lowerLetters),
                      u" DB_HOST=db1"_s,
                      u"make migrate DB_USER=app DB_HOST=db1"_s,
                      typed };
    // Passwords in a command line that sits in single quotes, its own quotes written '\'' as bash writes them.
    shapes << requotedForms("sqlcmd's password, re-quoted", u"sqlcmd -S db -U sa -P '"_s, fake(14, 422),
                            u"' -Q \"SELECT 1\""_s, u"sqlcmd -S db -U sa -Q 'SELECT name FROM sys.databases'"_s)
           << requotedForms("sshpass's password, re-quoted", u"sshpass -p '"_s, fake(14, 423), u"' ssh admin@db1"_s,
                            u"sshpass -f ~/.db1-pass ssh admin@db1 'uptime'"_s);
    // Lines of credential files, in each form a user meets them.
    shapes << fileLineForms("netrc entry", u"~/.netrc"_s, u"machine api.example.com login remy password "_s,
                            fake(16, 201), u""_s, u"echo 'login failed for user remy: password mismatch'"_s)
           << fileLineForms("ini value with an ampersand", u"~/.config/app.ini"_s, u"password = "_s,
                            fake(8, 210) + u"&"_s + fake(6, 211), u""_s, u"echo 'token = makeToken();' >> app.js"_s)
           << fileLineForms("ini word before a semicolon", u"~/.config/app.ini"_s, u"password = "_s,
                            fake(7, 214, lowerLetters), u";"_s,
                            u"printf 'password = os.getenv(\"DB_PASSWORD\")\\n' >> app.py"_s)
           << fileLineForms("ini words with a comma", u"~/.config/app.ini"_s, u"password = "_s,
                            fake(6, 215, lowerLetters) + u","_s + fake(5, 216, lowerLetters), u""_s,
                            u"password = req.body.password"_s)
           << fileLineForms("env words with a bar", u".env"_s, u"PASSWORD="_s,
                            fake(6, 217, lowerLetters) + u"|"_s + fake(4, 218, lowerLetters), u""_s,
                            u"password?: string"_s)
           << fileLineForms("env value of a few letters", u".env"_s, u"DB_PASS="_s, fake(6, 219, letters), u""_s,
                            u"DB_PASS = settings.DB_PASS"_s)
           << fileLineForms("env value with a semicolon", u".env"_s, u"PASSWORD="_s,
                            fake(8, 212) + u";"_s + fake(6, 213), u""_s, u"PWD=/home/remy/src/shop"_s)
           << fileLineForms("pgpass entry", u"~/.pgpass"_s, u"db.example.com:5432:app:alice:"_s,
                            fake(8, 220) + u"&"_s + fake(6, 221), u""_s, u"pg_isready -h db.example.com -p 5432"_s)
           << fileLineForms("env value naming a secret", u".env"_s, u"DB_PASSWORD="_s, namedLike(305, u"Secret"_s),
                            u""_s, u"DB_PASSWORD=${VAULT_DB_PASSWORD}"_s)
           << fileLineForms("ini short word", u"~/.config/app.ini"_s, u"token = "_s, fake(5, 306, lowerLetters), u""_s,
                            u"token = self.token"_s)
           << fileLineForms("wpa_supplicant psk", u"/etc/wpa_supplicant/wpa_supplicant.conf"_s, u"  psk=\""_s,
                            passphrase(325, u"-"_s), u"\""_s, u"  key_mgmt=WPA-PSK"_s);
    return shapes;
}
// A command line typed at a prompt for each way a command is given a password (an option, a word of its own, a short
// value under a secret's name, a script's answer, a line in single quotes): what the exits that take a typed line are
// tried with.
inline QList<Shape> typedCommandShapes()
{
    static const QList<QByteArray> names {
        "-p after -u of any program", "rabbitmq user added, typed",  "object store alias, typed",
        "redis-cli AUTH, typed",      "openssl passwd, typed",       "ldapsearch bind password behind a switch, typed",
        "short value echoed, typed",  "expect script typed with -c", "sqlcmd's password, re-quoted, echoed"
    };
    QList<Shape> shapes;
    for (const Shape& shape : contextShapes()) {
        if (names.contains(shape.name))
            shapes << shape;
    }
    return shapes;
}
} // namespace CredentialShapes
