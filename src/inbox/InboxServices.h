#pragma once

class AvatarCache;
class JexAI;
class JexDraftService;
class MediaImageCache;
class TranslationService;

// What the inbox screen's widgets share with the rest of the application for the whole run, made by the
// composition root: the assistant, reply drafting and translation, and the decoded contact pictures and thread
// media. Without a cache the avatars draw their tiles and the thread shows no pictures (tests).
struct InboxServices
{
    const JexAI& ai;
    JexDraftService& drafts;
    TranslationService& translation;
    AvatarCache* avatars = nullptr;
    MediaImageCache* images = nullptr;
};
