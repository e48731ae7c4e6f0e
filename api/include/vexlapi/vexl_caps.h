/* The capability identifiers of VEXLDrvGetCaps, one name each. The comment
   gives each one's answer: a value (1 or 0 for yes or no), a value list of
   u32, names in fixed ANSI slots paired with the value list named, a size
   list {i32 width, i32 length} in 0.1 mm, a packed pair (high << 16 | low,
   and with a buffer the two as i16, low first) or a pair of i32 written to
   the buffer. -1 means the answer cannot be given; 0 that the function is
   absent or the list empty. A capability answers only when the API version
   in force has it and its bit is enabled. */
#pragma once

#define VEXLDRV_CAPS_SUPPORTED 1u               /* 1 */
#define VEXLDRV_CAPS_PAPER_SOURCES 2u           /* value list: the input trays allowed now */
#define VEXLDRV_CAPS_PAPER_SOURCE_NAMES 3u      /* 24-byte names of VEXLDRV_CAPS_PAPER_SOURCES */
#define VEXLDRV_CAPS_MEDIA_TYPES 4u             /* value list: the media types allowed now */
#define VEXLDRV_CAPS_MEDIA_TYPE_NAMES 5u        /* 64-byte names of VEXLDRV_CAPS_MEDIA_TYPES */
#define VEXLDRV_CAPS_OUTPUT_TRAYS 6u            /* value list: the output trays allowed now, 0 first */
#define VEXLDRV_CAPS_OUTPUT_TRAY_NAMES 7u       /* 64-byte names of VEXLDRV_CAPS_OUTPUT_TRAYS */
#define VEXLDRV_CAPS_COLOR 8u                   /* 1 when the printer prints colour and colour is not locked away */
#define VEXLDRV_CAPS_LANDSCAPE 9u               /* 1 when the model turns pages for landscape */
#define VEXLDRV_CAPS_PAPERS 10u                 /* value list: the paper sizes of the model */
#define VEXLDRV_CAPS_PAPER_NAMES 11u            /* 64-byte names of VEXLDRV_CAPS_PAPERS */
#define VEXLDRV_CAPS_PAPER_SIZES 12u            /* size list: width and length of each of VEXLDRV_CAPS_PAPERS */
#define VEXLDRV_CAPS_CUSTOM_SIZE_MAX 13u        /* packed pair: the largest custom paper, width low */
#define VEXLDRV_CAPS_CUSTOM_SIZE_MIN 14u        /* packed pair: the smallest custom paper, width low */
#define VEXLDRV_CAPS_OUTPUT_PAPERS 15u          /* value list: the output paper sizes allowed now */
#define VEXLDRV_CAPS_OUTPUT_PAPER_NAMES 16u     /* 64-byte names of VEXLDRV_CAPS_OUTPUT_PAPERS */
#define VEXLDRV_CAPS_COPIES_MAX 17u             /* the most copies */
#define VEXLDRV_CAPS_PRINT_METHODS 18u          /* value list: the print methods */
#define VEXLDRV_CAPS_SCALE 19u                  /* 1 when the model scales pages, -1 when it lists no scale types */
#define VEXLDRV_CAPS_SCALE_MAX 20u              /* packed pair: the largest horizontal (low) and vertical scale */
#define VEXLDRV_CAPS_SCALE_MIN 21u              /* packed pair: the smallest horizontal (low) and vertical scale */
#define VEXLDRV_CAPS_COVER 22u                  /* 1 when a cover can be printed */
#define VEXLDRV_CAPS_MARK_PAPER 23u             /* 1 when mark paper can be inserted from another tray */
#define VEXLDRV_CAPS_RESERVED_24 24u            /* 1 */
#define VEXLDRV_CAPS_DUPLEX 25u                 /* 1 when the printer prints both sides */
#define VEXLDRV_CAPS_MARGIN_ODD_MAX 26u         /* the widest binding margin of odd pages, 0.1 mm */
#define VEXLDRV_CAPS_MARGIN_ODD_MIN 27u         /* the narrowest binding margin of odd pages, 0.1 mm */
#define VEXLDRV_CAPS_MARGIN_EVEN_MAX 28u        /* the widest binding margin of even pages, 0.1 mm */
#define VEXLDRV_CAPS_MARGIN_EVEN_MIN 29u        /* the narrowest binding margin of even pages, 0.1 mm */
#define VEXLDRV_CAPS_WATERMARK_KINDS 30u        /* value list: the watermark kinds offered (1, 2, 3, 128) */
#define VEXLDRV_CAPS_WATERMARK 31u              /* 1 when watermarks are offered */
#define VEXLDRV_CAPS_WATERMARK_IDS 32u          /* value list: 256, then the identifier of each stored stamp */
#define VEXLDRV_CAPS_WATERMARK_NAMES 33u        /* 64-byte names of VEXLDRV_CAPS_WATERMARK_IDS */
#define VEXLDRV_CAPS_SHIFT_MARGIN 34u           /* 1 when the image can be shifted on the page */
#define VEXLDRV_CAPS_SHIFT_MARGIN_X_MAX 35u     /* the largest horizontal shift, 0.1 mm */
#define VEXLDRV_CAPS_SHIFT_MARGIN_X_MIN 36u     /* the smallest horizontal shift, 0.1 mm */
#define VEXLDRV_CAPS_SHIFT_MARGIN_Y_MAX 37u     /* the largest vertical shift, 0.1 mm */
#define VEXLDRV_CAPS_SHIFT_MARGIN_Y_MIN 38u     /* the smallest vertical shift, 0.1 mm */
#define VEXLDRV_CAPS_SORT_TYPES 39u             /* value list: the sort types allowed now */
#define VEXLDRV_CAPS_STAPLE_TYPES 40u           /* value list: the staple types allowed now */
#define VEXLDRV_CAPS_PUNCH_TYPES 41u            /* value list: the punch types allowed now */
#define VEXLDRV_CAPS_OUTPUT_DIRECTION 42u       /* 1 when the output face can be chosen */
#define VEXLDRV_CAPS_OUTPUT_ORDER 43u           /* 1 when the output order can be chosen */
#define VEXLDRV_CAPS_WHITE_PAPER 44u            /* 1 when blank pages can be left out */
#define VEXLDRV_CAPS_EMULATIONS 45u             /* value list: the emulations */
#define VEXLDRV_CAPS_USER_ID 46u                /* 1 when jobs carry a user ID */
#define VEXLDRV_CAPS_PRINT_AREAS 47u            /* value list: the print areas */
#define VEXLDRV_CAPS_PAPER_ROTATION 48u         /* 1 when paper can be rotated */
#define VEXLDRV_CAPS_ACTION_MERGE 49u           /* 1 when the job-binder companion is installed */
#define VEXLDRV_CAPS_ACTION_PROOF 50u           /* 1 when the printer has a hard disk */
#define VEXLDRV_CAPS_ACTION_SECURITY 51u        /* 1 when the printer has a hard disk */
#define VEXLDRV_CAPS_ACTION_STORED 52u          /* 1 when jobs can be stored */
#define VEXLDRV_CAPS_ACTION_OVERLAY 53u         /* 1 when overlays can be stored */
#define VEXLDRV_CAPS_RESOLUTIONS 54u            /* value list: the resolution codes */
#define VEXLDRV_CAPS_CMYK_PLANES 55u            /* 1 when single colour planes can be chosen */
#define VEXLDRV_CAPS_MARK_PAPER_TYPES 56u       /* value list: the mark paper types, 0 last */
#define VEXLDRV_CAPS_RESERVED_57 57u            /* 1 when the model's option bit 2 is set */
#define VEXLDRV_CAPS_RESERVED_58 58u            /* disabled */
#define VEXLDRV_CAPS_RESERVED_59 59u            /* disabled */
#define VEXLDRV_CAPS_ADJUST_MODE 60u            /* 1 when colours can be adjusted */
#define VEXLDRV_CAPS_COLOR_MODES 61u            /* value list: the colour modes, 255 last when the model grants it */
#define VEXLDRV_CAPS_BRIGHTNESS 62u             /* 1 when brightness can be set */
#define VEXLDRV_CAPS_CONTRAST 63u               /* 1 when contrast can be set */
#define VEXLDRV_CAPS_SATURATION 64u             /* 1 when saturation can be set */
#define VEXLDRV_CAPS_COLOR_BALANCE 65u          /* 1 when the colour balance can be set */
#define VEXLDRV_CAPS_MODEL_STAPLE_TYPES 66u     /* value list: the model's staple types */
#define VEXLDRV_CAPS_MODEL_PUNCH_TYPES 67u      /* value list: the model's punch types */
#define VEXLDRV_CAPS_RESERVED_68 68u            /* disabled */
#define VEXLDRV_CAPS_A4_FIT 69u                 /* 1 when pages can be fitted to A4 */
#define VEXLDRV_CAPS_COLOR_REVISION 70u         /* 1 when colours can be revised */
#define VEXLDRV_CAPS_HEADER_FOOTER 71u          /* 1 when headers and footers can be printed */
#define VEXLDRV_CAPS_EMF_SPOOL 72u              /* 1 when the spool form can be chosen */
#define VEXLDRV_CAPS_IMAGE_PRINT 73u            /* 1 when the image print mode can be chosen */
#define VEXLDRV_CAPS_SELECTORS 74u              /* 1 from API version 10 */
#define VEXLDRV_CAPS_FOLD_TYPES 75u             /* value list: the fold types */
#define VEXLDRV_CAPS_SEPARATION_CYCLE_MAX 76u   /* the largest separation sheet cycle, 0 without separation sheets */
/* value list: the stamp kinds printed in two planes (1 text, 2 image) */
#define VEXLDRV_CAPS_TWO_PLANE_STAMPS 77u
#define VEXLDRV_CAPS_WATERMARK_ORDER 78u        /* 1 when the watermark's printing order can be chosen */
#define VEXLDRV_CAPS_HEADER_FOOTER_ORDER 79u    /* 1 when the printing order of headers and footers can be chosen */
#define VEXLDRV_CAPS_JOB_COMPLETE_NOTICE 80u    /* 1 when the printer can announce a finished job */
#define VEXLDRV_CAPS_JOB_ERROR_NOTICE 81u       /* 1 when the printer can announce a failed job */
#define VEXLDRV_CAPS_AUTHENTICATION_LEVEL 82u   /* 0 without authentication, 1 with it, 2 with its secure mode */
#define VEXLDRV_CAPS_JOB_PASSWORD_LENGTH 83u    /* the most characters of a job password */
#define VEXLDRV_CAPS_COPY_PROTECT 84u           /* 1 when copy protection can be printed */
#define VEXLDRV_CAPS_PRESET_NUMBERS 85u         /* value list: the numbers of the stored presets */
#define VEXLDRV_CAPS_PRESET_NAMES 86u           /* 64-byte names of VEXLDRV_CAPS_PRESET_NUMBERS */
#define VEXLDRV_CAPS_PREVIEW 87u                /* 1 when a preview can be printed */
#define VEXLDRV_CAPS_MANUAL_TRAY_ORIENTATION 88u/* 1 when the paper's orientation in the manual tray can be chosen */
#define VEXLDRV_CAPS_AUTHENTICATION_MODE 89u    /* the authentication mode, 0 without authentication */
#define VEXLDRV_CAPS_AUTHENTICATION_USER_NAME_LENGTH 90u/* the most characters of an authentication user name */
#define VEXLDRV_CAPS_AUTHENTICATION_PASSWORD_LENGTH 91u/* the most characters of an authentication password */
#define VEXLDRV_CAPS_AUTHENTICATION_LEVELS 92u  /* value list: the authentication levels offered */
#define VEXLDRV_CAPS_LOAD_SHARE_CODES 93u       /* value list: the codes of the load-sharing methods offered */
#define VEXLDRV_CAPS_INDEX_ROTATION 94u         /* 1 when index paper can be rotated */
#define VEXLDRV_CAPS_TRAY_INFORMATION 95u       /* 1 from API version 13 */
#define VEXLDRV_CAPS_BACK_COVER 96u             /* 1 when a back cover can be printed */
#define VEXLDRV_CAPS_REVERSE_COVER 97u          /* 1 when a reverse cover can be printed */
#define VEXLDRV_CAPS_COVER_MEDIA_TYPES 98u      /* 1 when any cover or insert has a media type */
#define VEXLDRV_CAPS_CHAPTERS 99u               /* 1 when chapter pages are offered */
#define VEXLDRV_CAPS_CHAPTERS_MAX 100u          /* the most chapters, 0 without chapter pages */
#define VEXLDRV_CAPS_NUP_LAYOUT 101u            /* 1 when the N-up layout can be chosen */
#define VEXLDRV_CAPS_BOOK_LAYOUT 102u           /* 1 when the book layout can be chosen */
/* value list: 0 (off) unless duplex is locked, then the duplex types allowed with duplex on */
#define VEXLDRV_CAPS_DUPLEX_TYPES 103u
/* value list: 0 (off) unless duplex is locked, then the model's duplex types */
#define VEXLDRV_CAPS_MODEL_DUPLEX_TYPES 104u
#define VEXLDRV_CAPS_NUP_TYPES 105u             /* value list: the N-up types allowed now, then the poster layouts */
/* value list: 0 unless the N-up kind is locked, then the N-up types of every kind */
#define VEXLDRV_CAPS_NUP_TYPES_BY_KIND 106u
#define VEXLDRV_CAPS_COLORS 107u                /* value list: the colour values allowed now */
#define VEXLDRV_CAPS_EDGE_CORNER 108u           /* 1 when edges and corners can be chosen */
#define VEXLDRV_CAPS_CORNER_POSITIONS 109u      /* value list: the corner positions */
#define VEXLDRV_CAPS_MARGIN_OVERLAP 110u        /* 1 when the margin overlap can be chosen */
#define VEXLDRV_CAPS_CROP_MARKS 111u            /* 1 when crop marks can be printed */
#define VEXLDRV_CAPS_CREEP_MARGIN 112u          /* 1 when creep margins can be set */
#define VEXLDRV_CAPS_CREEP_MARGIN_INSIDE_MAX 113u/* the widest inside creep margin, 0.1 mm */
#define VEXLDRV_CAPS_CREEP_MARGIN_INSIDE_MIN 114u/* the narrowest inside creep margin, 0.1 mm */
#define VEXLDRV_CAPS_CREEP_MARGIN_OUTSIDE_MAX 115u/* the widest outside creep margin, 0.1 mm */
#define VEXLDRV_CAPS_CREEP_MARGIN_OUTSIDE_MIN 116u/* the narrowest outside creep margin, 0.1 mm */
#define VEXLDRV_CAPS_PAPER_FACE 117u            /* 1 when the paper's face can be chosen */
#define VEXLDRV_CAPS_PAGE_SEPARATION 118u       /* 1 when pages can be separated (API version 15 on) */
#define VEXLDRV_CAPS_NEAR_STANDARD 119u         /* 1 when near-standard papers can be chosen */
#define VEXLDRV_CAPS_REDUCE_FONT 120u           /* 1 when fonts can be reduced */
#define VEXLDRV_CAPS_ACTION_PAUSE 121u          /* 1 when a job can be paused on the printer */
#define VEXLDRV_CAPS_ACTION_SAVE 122u           /* 1 when a job can be saved on the printer */
#define VEXLDRV_CAPS_ACTION_PRINT_AND_SAVE 123u /* 1 when a job can be printed and saved */
#define VEXLDRV_CAPS_CUSTOM_SIZE_MAX_PAIR 124u  /* pair: the largest custom paper, 0.1 mm */
#define VEXLDRV_CAPS_CUSTOM_SIZE_MIN_PAIR 125u  /* pair: the smallest custom paper, 0.1 mm */
#define VEXLDRV_CAPS_FOLDING 126u               /* 1 when the folding unit folds */
#define VEXLDRV_CAPS_MEDIA_TYPE_LONG_NAMES 127u /* 260-byte names of VEXLDRV_CAPS_MEDIA_TYPES */
#define VEXLDRV_CAPS_ADJUST_OBJECT 257u         /* 1 when colours can be adjusted per object */
#define VEXLDRV_CAPS_BRIGHTNESS_MAX 258u        /* the highest brightness, 0xFFFF when none */
#define VEXLDRV_CAPS_BRIGHTNESS_MIN 259u        /* the lowest brightness, 0xFFFF when none */
#define VEXLDRV_CAPS_CONTRAST_MAX 260u          /* the highest contrast, 0xFFFF when none */
#define VEXLDRV_CAPS_CONTRAST_MIN 261u          /* the lowest contrast, 0xFFFF when none */
#define VEXLDRV_CAPS_SATURATION_MAX 262u        /* the highest saturation, 0xFFFF when none */
#define VEXLDRV_CAPS_SATURATION_MIN 263u        /* the lowest saturation, 0xFFFF when none */
#define VEXLDRV_CAPS_COLOR_BALANCE_MAX 264u     /* the highest colour balance, 0xFFFF when none */
#define VEXLDRV_CAPS_COLOR_BALANCE_MIN 265u     /* the lowest colour balance, 0xFFFF when none */
#define VEXLDRV_CAPS_PRINT_MACROS 266u          /* value list: the print macros */
#define VEXLDRV_CAPS_PRINT_MACRO_NAMES 267u     /* 64-byte names of VEXLDRV_CAPS_PRINT_MACROS */
#define VEXLDRV_CAPS_BALANCE_MACROS 268u        /* value list: the balance macros */
#define VEXLDRV_CAPS_BALANCE_MACRO_NAMES 269u   /* 64-byte names of VEXLDRV_CAPS_BALANCE_MACROS */
#define VEXLDRV_CAPS_USE_USER_MACRO 270u        /* 1 when user macros can be chosen */
#define VEXLDRV_CAPS_USER_MACROS 271u           /* value list: 160, then the macro of each stored quality list */
#define VEXLDRV_CAPS_USER_MACRO_NAMES 272u      /* 64-byte names of VEXLDRV_CAPS_USER_MACROS */
#define VEXLDRV_CAPS_ECO_COLOR 273u             /* 1 when economy colour can be chosen */
/* the page that offers toner save: 1 print quality, 2 other user settings, 0 none */
#define VEXLDRV_CAPS_TONER_SAVE_PAGE 274u
#define VEXLDRV_CAPS_TONER_SAVE_VALUES 275u     /* value list: the toner save values */
#define VEXLDRV_CAPS_COLOR_MATCHING 276u        /* 1 when colour matching can be chosen */
#define VEXLDRV_CAPS_ICM_TYPES 277u             /* value list: the colour matching types */
#define VEXLDRV_CAPS_ICM_INTENTS 278u           /* value list: the colour matching intents */
#define VEXLDRV_CAPS_ICM_INTENT_NAMES 279u      /* 64-byte names of VEXLDRV_CAPS_ICM_INTENTS */
#define VEXLDRV_CAPS_PRINTER_SIDE 280u          /* 1 when the printer side can be chosen */
/* value list: the colour matching modes, then 200 on, one per colour profile */
#define VEXLDRV_CAPS_COLOR_MATCHING_MODES 281u
/* 64-byte names of VEXLDRV_CAPS_COLOR_MATCHING_MODES, then the profiles' paths */
#define VEXLDRV_CAPS_COLOR_MATCHING_MODE_NAMES 282u
#define VEXLDRV_CAPS_EXTRA 0x30000u             /* the printer's colour type; enabled under every version */
