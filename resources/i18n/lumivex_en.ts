<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="app_name">
        <source>app_name</source>
        <translation>Lumivex</translation>
    </message>
    <message id="app_name_short">
        <source>app_name_short</source>
        <translation>Lumivex</translation>
    </message>
    <message id="home_title">
        <source>home_title</source>
        <translation>Turn your photo into anime art</translation>
    </message>
    <message id="upload_image">
        <source>upload_image</source>
        <translation>Upload a photo</translation>
    </message>
    <message id="data_safety_button_title">
        <source>data_safety_button_title</source>
        <translation>Your photos stay safe</translation>
    </message>
    <message id="securing_data_title">
        <source>securing_data_title</source>
        <translation>How we keep your data safe</translation>
    </message>
    <message id="securing_data_description">
        <source>securing_data_description</source>
        <translation>Your photo is sent over an encrypted connection only to create your picture. We do not keep it afterwards, and we never share it with anyone.</translation>
    </message>
    <message id="ok">
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message id="cancel">
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="unsupported_format">
        <source>unsupported_format</source>
        <translation>Unsupported format</translation>
    </message>
    <message id="unsupported_format_description">
        <source>unsupported_format_description</source>
        <translation>Please choose a JPEG or PNG photo.</translation>
    </message>
    <message id="low_resolution">
        <source>low_resolution</source>
        <translation>Photo too small</translation>
    </message>
    <message id="low_resolution_description">
        <source>low_resolution_description</source>
        <translation>Please choose a photo of at least 300 × 300 pixels.</translation>
    </message>
    <message id="photo_picker_images">
        <source>photo_picker_images</source>
        <translation>Images</translation>
    </message>
    <message id="photo_picker_path_placeholder">
        <source>photo_picker_path_placeholder</source>
        <translation>Folder or picture path</translation>
    </message>
    <message id="photo_picker_path_hint">
        <source>photo_picker_path_hint</source>
        <translation>Type a folder or a picture&apos;s path above and press Enter (Ctrl+L goes there)</translation>
    </message>
    <message id="photo_picker_not_found">
        <source>photo_picker_not_found</source>
        <translation>Nothing is at that path</translation>
    </message>
    <message id="photo_picker_not_a_file">
        <source>photo_picker_not_a_file</source>
        <translation>Only a picture file can be picked here, not a pipe or a device</translation>
    </message>
    <message id="photo_picker_empty">
        <source>photo_picker_empty</source>
        <translation>No pictures or folders here</translation>
    </message>
    <message id="photo_picker_open">
        <source>photo_picker_open</source>
        <translation>Open</translation>
    </message>
    <message id="error">
        <source>error</source>
        <translation>Error</translation>
    </message>
    <message id="info">
        <source>info</source>
        <translation>Thank you</translation>
    </message>
    <message id="success">
        <source>success</source>
        <translation>Saved</translation>
    </message>
    <message id="generic_error_message">
        <source>generic_error_message</source>
        <translation>Something went wrong. Please try again in a moment.</translation>
    </message>
    <message id="body_not_found">
        <source>body_not_found</source>
        <translation>We could not find a person in this photo. Please try another one.</translation>
    </message>
    <message id="thumbs_down_message">
        <source>thumbs_down_message</source>
        <translation>Thanks for your feedback! We will use it to make our styles better.</translation>
    </message>
    <message id="thumbs_up_message">
        <source>thumbs_up_message</source>
        <translation>Glad you like it! Thanks for your feedback.</translation>
    </message>
    <message id="saved_to_gallery">
        <source>saved_to_gallery</source>
        <translation>Your picture was saved to your photos.</translation>
    </message>
    <message id="photo_library_access_denied">
        <source>photo_library_access_denied</source>
        <translation>Lumivex may not save to your photos. Allow access in the settings and try again.</translation>
    </message>
    <message id="Error saving image: %@">
        <source>Error saving image: %@</source>
        <translation>The picture could not be saved: %@</translation>
    </message>
    <message id="creation_issue_alert_title">
        <source>creation_issue_alert_title</source>
        <translation>Creation paused</translation>
    </message>
    <message id="creation_issue_alert_description">
        <source>creation_issue_alert_description</source>
        <translation>We are working on an issue with creating pictures. Please try again a little later.</translation>
    </message>
    <message id="transforming_your_body">
        <source>transforming_your_body</source>
        <translation>Creating your picture…</translation>
    </message>
    <message id="transforming_your_body_description">
        <source>transforming_your_body_description</source>
        <translation>This can take up to a minute. Please keep the app open.</translation>
    </message>
    <message id="how_is_this">
        <source>how_is_this</source>
        <translation>How is this?</translation>
    </message>
    <message id="enable_push_notification_popup_title">
        <source>enable_push_notification_popup_title</source>
        <translation>Know when it's ready</translation>
    </message>
    <message id="enable_push_notification_popup_description">
        <source>enable_push_notification_popup_description</source>
        <translation>Turn on notifications to hear when your picture is done and when new styles arrive.</translation>
    </message>
    <message id="enable_push_notification_popup_action">
        <source>enable_push_notification_popup_action</source>
        <translation>Turn on notifications</translation>
    </message>
    <message id="custom_rating_view_title">
        <source>custom_rating_view_title</source>
        <translation>Enjoying Lumivex?</translation>
    </message>
    <message id="custom_rating_view_description">
        <source>custom_rating_view_description</source>
        <translation>Tap a star to rate us. Your rating helps us grow.</translation>
    </message>
    <message id="custom_rating_view_not_now">
        <source>custom_rating_view_not_now</source>
        <translation>Not now</translation>
    </message>
    <message id="custom_rating_view_submit">
        <source>custom_rating_view_submit</source>
        <translation>Submit</translation>
    </message>
    <message id="maintenance_view_title">
        <source>maintenance_view_title</source>
        <translation>We'll be right back</translation>
    </message>
    <message id="maintenance_view_message">
        <source>maintenance_view_message</source>
        <translation>Lumivex is getting an update. Please come back in a little while.</translation>
    </message>
    <message id="first_onboarding_description">
        <source>first_onboarding_description</source>
        <translation>Pick a photo and choose from many anime styles</translation>
    </message>
    <message id="second_onboarding_description">
        <source>second_onboarding_description</source>
        <translation>Save your favourite pictures and share them with friends</translation>
    </message>
    <message id="next">
        <source>next</source>
        <translation>Next</translation>
    </message>
    <message id="get_started">
        <source>get_started</source>
        <translation>Get started</translation>
    </message>
    <message id="support">
        <source>support</source>
        <translation>Support</translation>
    </message>
    <message id="other_apps">
        <source>other_apps</source>
        <translation>Our other apps</translation>
    </message>
    <message id="legal">
        <source>legal</source>
        <translation>Legal</translation>
    </message>
    <message id="share">
        <source>share</source>
        <translation>Share the app</translation>
    </message>
    <message id="rate">
        <source>rate</source>
        <translation>Rate us</translation>
    </message>
    <message id="email_support">
        <source>email_support</source>
        <translation>Email support</translation>
    </message>
    <message id="privacy_policy">
        <source>privacy_policy</source>
        <translation>Privacy policy</translation>
    </message>
    <message id="terms_and_conditions">
        <source>terms_and_conditions</source>
        <translation>Terms and conditions</translation>
    </message>
    <message id="share_text">
        <source>share_text</source>
        <translation>Turn your photos into anime art with Lumivex: %@</translation>
    </message>
    <message id="system_settings_title">
        <source>system_settings_title</source>
        <translation>Lumivex settings</translation>
    </message>
    <message id="system_settings_notifications">
        <source>system_settings_notifications</source>
        <translation>Notifications</translation>
    </message>
    <message id="system_settings_photos">
        <source>system_settings_photos</source>
        <translation>Photos</translation>
    </message>
    <message id="system_settings_tracking">
        <source>system_settings_tracking</source>
        <translation>Allow tracking</translation>
    </message>
    <message id="system_settings_section">
        <source>system_settings_section</source>
        <translation>Allow Lumivex to access</translation>
    </message>
    <message id="system_settings_not_determined">
        <source>system_settings_not_determined</source>
        <translation>Not asked yet</translation>
    </message>
    <message id="system_settings_denied">
        <source>system_settings_denied</source>
        <translation>Not allowed</translation>
    </message>
    <message id="system_settings_authorized">
        <source>system_settings_authorized</source>
        <translation>Allowed</translation>
    </message>
    <message id="system_settings_limited">
        <source>system_settings_limited</source>
        <translation>Limited access</translation>
    </message>
    <message id="system_settings_restricted">
        <source>system_settings_restricted</source>
        <translation>Restricted on this device</translation>
    </message>
    <message id="system_settings_unavailable">
        <source>system_settings_unavailable</source>
        <translation>Not available</translation>
    </message>
    <message id="system_settings_footer">
        <source>system_settings_footer</source>
        <translation>Lumivex sees your changes when you go back to it with Done.</translation>
    </message>
    <message id="system_settings_done">
        <source>system_settings_done</source>
        <translation>Done</translation>
    </message>
    <message id="navigation_back">
        <source>navigation_back</source>
        <translation>Back</translation>
    </message>
    <message id="link_sheet_title">
        <source>link_sheet_title</source>
        <translation>No app here can open this link</translation>
    </message>
    <message id="link_sheet_message">
        <source>link_sheet_message</source>
        <translation>Copy its address to open it somewhere else.</translation>
    </message>
    <message id="link_sheet_mail_message">
        <source>link_sheet_mail_message</source>
        <translation>Copy its parts to write the mail from another program.</translation>
    </message>
    <message id="link_sheet_mail_to">
        <source>link_sheet_mail_to</source>
        <translation>To</translation>
    </message>
    <message id="link_sheet_mail_cc">
        <source>link_sheet_mail_cc</source>
        <translation>Cc</translation>
    </message>
    <message id="link_sheet_mail_bcc">
        <source>link_sheet_mail_bcc</source>
        <translation>Bcc</translation>
    </message>
    <message id="link_sheet_mail_subject">
        <source>link_sheet_mail_subject</source>
        <translation>Subject</translation>
    </message>
    <message id="link_sheet_mail_body">
        <source>link_sheet_mail_body</source>
        <translation>Message</translation>
    </message>
    <message id="share_sheet_copy">
        <source>share_sheet_copy</source>
        <translation>Copy</translation>
    </message>
    <message id="share_sheet_copied">
        <source>share_sheet_copied</source>
        <translation>Copied</translation>
    </message>
    <message id="share_sheet_close">
        <source>share_sheet_close</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
