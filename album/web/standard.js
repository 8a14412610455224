/* The standard album: one picture large with its texts beside it, a strip of
   thumbnails, the slideshow, full screen and the background music. */
(function (page) {
  'use strict';

  var album = page.album;
  var byId = page.byId;
  var thumbs = [];
  // The texts beside the picture: each box is named by its field's key.
  var details = document.querySelectorAll('#info dd');

  function showTexts(index, picture) {
    for (var i = 0; i < details.length; i++) details[i].textContent = page.shown(picture[details[i].id]);
    var description = '';
    if (picture.hasDescription) {
      if (typeof picture.description === 'string') {
        description = picture.description;
      } else {
        description = '（这张图片的说明文件缺失或已损坏，无法显示）';
        page.reportMissing('Data/' + picture.descriptionFile);
      }
    }
    byId('description').textContent = description;
    byId('info-open').disabled = false;
    markThumb(index);
  }

  function markThumb(index) {
    var strip = byId('strip');
    for (var i = 0; i < thumbs.length; i++) {
      if (thumbs[i].className === 'thumb current') thumbs[i].className = 'thumb';
    }
    var thumb = thumbs[index];
    if (!thumb) return;
    thumb.className = 'thumb current';
    // The strip is one stop of the Tab key, at the picture shown, unless the
    // keyboard is moving along it.
    if (!strip.contains(document.activeElement)) page.setRovingStop(strip, index);
    strip.scrollLeft = thumb.offsetLeft - (strip.clientWidth - thumb.offsetWidth) / 2;
  }

  // The strip is made after the first picture has been drawn, and its images
  // load only as they scroll into sight, so a thousand pictures open at once.
  function buildStrip() {
    var strip = byId('strip');
    var fragment = document.createDocumentFragment();
    for (var i = 0; i < album.pictures.length; i++) {
      var button = page.makeTile(i, 'thumb');
      fragment.appendChild(button);
      thumbs.push(button);
    }
    strip.appendChild(fragment);
    strip.addEventListener('mousedown', function (event) {
      event.preventDefault();
    });
    strip.addEventListener('click', function (event) {
      var target = event.target;
      while (target && target !== strip && target.className.indexOf('thumb') < 0) target = target.parentNode;
      if (target && target !== strip) page.showPicture(Number(target.getAttribute('data-number')) - 1);
    });
    page.roving(strip);
    markThumb(page.pictures.current);
  }

  function showSlideshow(running) {
    var button = byId('slideshow');
    button.textContent = running ? '暂停播放' : '自动播放';
    button.title = running ? '暂停自动播放（空格）' : '自动播放（空格）';
  }

  function showMusic() {
    var music = page.music;
    var track = page.currentTrack();
    var name = byId('track');
    var pause = byId('music-pause');
    var none = album.tracks.length === 0;
    pause.disabled = none;
    byId('music-next').disabled = none;
    name.textContent = music.stopped || track < 0 ? page.musicAtRest() : page.trackName(track);
    pause.textContent = music.stopped || music.paused ? '播放音乐' : '暂停音乐';
  }

  page.pictures.listeners.push(showTexts);
  page.pictures.slideshowListeners.push(showSlideshow);
  page.music.listeners.push(showMusic);
  byId('slideshow').addEventListener('click', function () {
    page.setSlideshow(!page.pictures.running);
  });
  byId('info-open').disabled = true;
  showSlideshow(false);
  page.init();
  // A thousand thumbnails take the page's thread for a while: they wait for the
  // frame after the first picture has loaded, or has been found missing.
  if (page.pictures.count === 0) {
    setTimeout(buildStrip, 0);
  } else {
    var photo = byId('photo');
    var afterFirstPicture = function () {
      photo.removeEventListener('load', afterFirstPicture);
      photo.removeEventListener('error', afterFirstPicture);
      requestAnimationFrame(function () { setTimeout(buildStrip, 0); });
    };
    photo.addEventListener('load', afterFirstPicture);
    photo.addEventListener('error', afterFirstPicture);
  }
})(AlbumPage);
