// Every header of the platform layer at once. It stays only while the includes elsewhere move to
// the subject headers below; new code includes the ones it needs.
#pragma once

#include "platform/append_file.h"
#include "platform/entries.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/identity.h"
#include "platform/language.h"
#include "platform/mounts.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/settings_file.h"
#include "platform/terminal.h"
#include "platform/test_seams.h"
#include "platform/text.h"
#include "platform/trash.h"
#include "platform/tree_reading.h"
