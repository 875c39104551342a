#pragma once

#include <QString>

// The one rule set that masks secrets in text before it leaves the application or lands in a shared row: assistant
// packets, clipboard copies, terminal work records and memory, browser evidence. Every caller goes through here, so a
// shape masked in one place is masked in all of them.
//
// What is masked, and what it becomes:
// - an assignment (=, :, :=, =>; env, shell, YAML, INI, TOML, properties, JSON, a connection string's "Password=",
//   "AccountKey=", "SharedAccessKey=", a query's "token=") or an XML element (<password>...</password>) whose name
//   holds a key word as one of its words (API_KEY, DB_PASSWORD, PGPASSWORD, DBPASS, clientSecret, accessToken, "API
//   key", "SecretAccessKey" as a JSON key, a Wi-Fi network's "psk", nmcli's "802-11-wireless-security.psk", ...): on a
//   line or in a string that is the assignment alone (a configuration file's, env's output, after "export" or "declare
//   -x", a YAML list's item, "echo '...' >> app.ini", a here-document's line; also a shell word typed after a prompt or
//   given to env or a container tool's "-e") of any value however short and whatever it says
//   ("POSTGRES_PASSWORD=admin", "password = MySecretPassword", "password = Password"), an unquoted one to the end of
//   the line or the string's closing quote (a shell word to a blank, where the shell ends it; a command after the
//   shell's assignment stays: "API_TOKEN=[redacted] ./deploy.sh --prod"); as a word of a command line ("echo
//   POSTGRES_PASSWORD=qwe12", "make migrate DB_PASSWORD=pw") of any value but the key word itself; elsewhere of a value
//   of six or more characters whatever its shape (words joined by "_", ".", "-" or camelCase too); quoted values whole
//   with their spaces, an unquoted value with the operator characters inside it ("Tr0ub4dor&3", "a;b", "a|b"; a
//   connection string's next field or a query's next parameter ends it), a connection string's "Pwd={...}" whole;
//   "auth" and "credential" names only with a value that looks generated or joins three words, a bare "key" only with
//   one that surely is generated. Code stays (a call, an index, a member access, a type annotation: "password: str",
//   "secret: SecretString;", "password: SecretStr"; a name that a comma or a closing parenthesis follows, as a keyword
//   argument passes a variable: "    password=password,"; in code, not on a line of its own, also a variable, one that
//   names a secret, and an identifier that code punctuation follows), as do a test runner's count of passed tests
//   ("Pass: 12, Fail: 0, Skip: 1", "pass: 3/3 tests"), a sentence's words after a label ("docs: password: rotate
//   yearly"), a path (the shell's "PWD=/home/..."), a reference or a stand-in ($TOKEN, ${TOKEN}, %TOKEN%, "<token>",
//   "****", null; not on a line of its own also a key word: "-p password"), "a::b", in code a list of plain words
//   ("keyid,issuer"), names about a secret rather than of one (TOKEN_TYPE, PASSWORD_FILE, cache_key, extendedKeyUsage,
//   nmcli's "psk-flags" and "key-mgmt"), a file's place or label in a tool's message ("src/auth/TokenStore.cpp:42:23:
//   error", "token.txt: ASCII text") and a program's message or nsswitch's database ("passwd: password updated",
//   "passwd: files"): the name followed by "=[redacted]" (a quoted JSON key keeps its separator and gets "[redacted]"
//   as value);
// - the password of an address of any scheme ("redis://:pw@host", "https://user:pw@host"), of a "user/pw@host"
//   connection (up to the last "@", or in double quotes), the secret path of an incoming webhook address, a signature
//   or key in a query string, the secret after an access key id in s3fs's password file: "[redacted]" in its place;
// - the password or token given to a command, also inside a quoted command line (an alias, "ssh host '...'"):
//   "--password pw", "--api-key=...", "-token ...", "--auth user:pw", "curl -u user:pw", mysql's "-ppw", sshpass's and
//   "docker login"'s "-p pw", redis-cli's "-a pw", the directory clients' bind password ("ldapsearch -D <dn> -w pw",
//   also ldapmodify, ldapadd, ldapwhoami, ldapdelete, and behind switches in the same word: "-xw pw"; ldappasswd's
//   "-a"/"-s"), "-p"/"-P"/"-w"/"-a" of any command given a user ("-u", "--user", "-U") but those whose options mean
//   something else (journalctl's priority, ps's pids, the container tools' ports and folders, the PostgreSQL clients'
//   switches, git's and diff's switches after "-U<n>" context lines; the command sudo runs has its own options, and
//   sudo's "-u" gives it no user), openssl's "pass:pw", keytool's "-storepass pw", ssh-keygen's "-N"/"-P", htpasswd's
//   "-b ... pw", nmcli's "password <pw>" and secret settings ("wifi-sec.psk <phrase>"), wpa_passphrase's passphrase,
//   what echo, printf or yes pipe, a here-string or a here-document's first line gives to a program that reads a
//   password on its input (sudo's "-S", passwd, kinit, smbpasswd, "--password-stdin", gpg's "--passphrase-fd 0", a
//   "--password-file" of "-" or /dev/stdin, openssl's "-passin stdin", htpasswd's "-i", wpa_passphrase without one),
//   the passwords of the "user:password" lines given so to chpasswd, the value after a secret's name in "config set
//   ..." or the shell's "set", poetry's "config http-basic.<repo> <user> <pw>", mysqladmin's "password <new>", the
//   token of "vault login <token>", a password a command takes as a word of its own (rabbitmqctl's "add_user <user>
//   <pw>" and "change_password <user> <pw>", mc's "alias set <alias> <url> <access key> <secret key>", redis-cli's
//   "AUTH [<user>] <pw>", both words, also typed inside redis-cli, openssl's "passwd <pw>"; also where the command line
//   stands in a sentence or in backticks), and the password of a .netrc entry wherever it stands in a line:
//   "[redacted]";
// - what an expect script sends to a password prompt: the string of "send" after an "expect" whose pattern asks for a
//   password ("assword:"), also in a branch of "expect { ... }" and in "expect -c '...'": "[redacted]";
// - what the lines after a command line show of a secret: printenv's line for a secret's name (whole, spaces too), the
//   answer to read's prompt for a secret (or read into a secret's name) and echo's line that shows it again:
//   "[redacted]";
// - the value of a session's or a login's cookie, and of any cookie that looks generated, in a "Cookie:" header, a
//   "Set-Cookie:" header's cookie, a variable or option set to cookies (curl's "-b"), and a line of a cookie file:
//   "[redacted]";
// - SQL that sets a password ("IDENTIFIED BY '...'", "[WITH] PASSWORD '...'" in a statement about a user or role, "SET
//   PASSWORD ... = '...'") and the password field of PostgreSQL's password file ("host:port:db:user:pw"): "[redacted]";
// - password hashes (crypt's "$1$", "$apr1$", "$2b$", "$5$", "$6$", "$y$", "$argon2id$" forms, "{SHA}") after their
//   prefix: "[redacted]";
// - the credential of an "Authorization:" header of any scheme (Bearer, Basic, Bot, Digest, ...): "[redacted]";
// - provider keys and tokens by their published prefixes and about their published lengths (payment, email, SMS, chat
//   and bot platforms, package registries, cloud and hosting, source hosts): "[redacted-api-key]", "[redacted-token]",
//   "[redacted-jwt]";
// - private key blocks (PEM, OpenSSH, PGP, SSH2) from BEGIN to END, from the text's start to an END line whose BEGIN
//   was cut off, from a BEGIN to the text's end, any run of base64 lines as wide as a key's that looks like a key body
//   (but not a picture's or a compressed file's data), and the lines a PuTTY key file's "Private-Lines" announces:
//   "[redacted-private-key]".
// JSON-escaped text ("http:\/\/user:pw@host", "\"password\": ...", "\u003d") is read unescaped too, and so is a string
// in single quotes whose own quotes are written '\'' ("alias db='sqlcmd -P '\''pw'\'''", as bash shows an alias or
// traces "bash -c"); what is found there is masked in the text, which otherwise stays as it was. Time grows in
// proportion to the text.
//
// A masked value of twelve characters or more is masked too where the text repeats it standing alone.
//
// Pure functions; any thread.
class Redaction final
{
public:
    Redaction() = delete;

    // The text masked, then trimmed of white space and line breaks at both ends.
    static QString redactSensitive(const QString& text);
    // The text masked, as it stands otherwise.
    static QString mask(const QString& text);

    // A text for an outgoing packet: control characters (but line feed and tab) and bidirectional formatting
    // characters removed (withoutControls), masked, then cut to at most `maxUnits` code units at a grapheme boundary,
    // "..." marking a cut (the mark is within the limit).
    static QString packetText(const QString& text, qsizetype maxUnits);
    // The same for a one-line field: line breaks and tabs become spaces, so a field cannot start a section of its own.
    static QString packetLine(const QString& text, qsizetype maxUnits);

    // Control characters other than line feed and tab (escape sequences whole), and bidirectional formatting
    // characters, removed; CR LF becomes LF and a CR alone starts a line.
    static QString withoutControls(const QString& text);
    // At most `maxUnits` code units, cut at a grapheme boundary, "..." marking a cut (within the limit).
    static QString cut(const QString& text, qsizetype maxUnits);
};
