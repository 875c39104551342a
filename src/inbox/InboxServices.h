#pragma once

class AvatarCache;
class JexDraftService;
class MediaImageCache;
class TranslationService;

// What the inbox screen's widgets share with the rest of the application for the whole run, made by the
// composition root: reply drafting and translation for the thread's assistant, and the decoded contact pictures and
// thread media. Without a cache the avatars draw their tiles and the thread shows no pictures (tests).
struct InboxServices
{
    JexDraftService& drafts;
    TranslationService& translation;
    AvatarCache* avatars = nullptr;
    MediaImageCache* images = nullptr;
};
